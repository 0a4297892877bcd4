// Profile files: reads of values and key lists, and writes that keep the rest of the file.
#include "platform/io_faults.h"
#include "platform/profile.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kIni[] =
    "; Vantro settings\r\n"
    "[Settings]\r\n"
    "Case=off\r\n"
    "  ScriptDir =  /opt/vantro/scripts  \r\n"
    "StartDate=\r\n"
    ";StopDate=991231\r\n"
    "\r\n"
    "[ filters ]\r\n"
    "meraimp.so=MERA INDEX listing\r\n"
    "discimp.so=CD-ROM directory listing\r\n"
    "halvimp.so=Halvex IDX index\r\n"
    "\r\n"
    "[Reports]\r\n"
    "list.txt=Short list\r\n";

class ProfileTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    path_ = dir_ + "/vantro.ini";
    Put(path_, kIni);
  }
  std::string Read(const char* section, const char* key, const char* fallback, int size = 200) {
    char buffer[256];
    int length = GetPrivateProfileString(section, key, fallback, buffer, size, path_.c_str());
    EXPECT_EQ(length, int(std::string(buffer).size()));
    return buffer;
  }
  std::string KeyList(const char* section, int size, int* length) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    *length = GetPrivateProfileString(section, nullptr, "", buffer, size, path_.c_str());
    return std::string(buffer, size_t(size));
  }

  std::string path_;
};

}  // namespace

TEST_F(ProfileTest, ValueReads) {
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    int size;
    const char* expected;
  } cases[] = {
      {"Settings", "Case", "", 200, "off"},
      {"SETTINGS", "case", "", 200, "off"},                             // names without regard to case
      {"Settings", "ScriptDir", ".", 200, "/opt/vantro/scripts"},       // blanks around name and value
      {"Filters", "DISCIMP.SO", "??", 80, "CD-ROM directory listing"},  // blanks inside the brackets
      {"Settings", "StartDate", "x", 100, ""},                          // present but empty: no default
      {"Settings", "StopDate", "none", 100, "none"},                    // only in a comment
      {"Settings", ";StopDate", "none", 100, "none"},
      {"Settings", "meraimp.so", "??", 80, "??"},  // a key of another section
      {"Nowhere", "Case", "dflt", 200, "dflt"},
      {"Filters", "halvimp.so", "??", 7, "Halvex"},  // cut to the buffer, NUL included
      {"Filters", "halvimp.so", "??", 1, ""},
      {"Nowhere", "Case", "a longer default", 5, "a lo"},
      {"Nowhere", "Case", nullptr, 200, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.section, c.key, c.fallback, c.size), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  path_ = dir_ + "/absent.ini";
  EXPECT_EQ(Read("Settings", "ScriptDir", "."), ".");
  int length = -1;
  EXPECT_EQ(KeyList("Filters", 8, &length).substr(0, 2), std::string("\0\0", 2));
  EXPECT_EQ(length, 0);
}

TEST_F(ProfileTest, KeyLists) {
  struct Case {
    const char* section;
    int size;
    std::string expected;  // the whole buffer up to size
    int length;
  } cases[] = {
      {"filters", 60, std::string("meraimp.so\0discimp.so\0halvimp.so\0\0", 34), 33},
      {"Reports", 12, std::string("list.txt\0\0", 10), 9},
      // A list that fills the buffer exactly is whole, not cut.
      {"filters", 34, std::string("meraimp.so\0discimp.so\0halvimp.so\0\0", 34), 33},
      {"Reports", 10, std::string("list.txt\0\0", 10), 9},
      {"Reports", 9, std::string("list.tx\0\0", 9), 7},
      // Cut short: the last name taken is cut, and the list still ends with two NULs.
      {"Filters", 16, std::string("meraimp.so\0dis\0\0", 16), 14},
      {"Filters", 12, std::string("meraimp.so\0\0", 12), 10},
      {"Filters", 2, std::string("\0\0", 2), 0},
      {"Nowhere", 10, std::string("\0\0", 2), 0},
  };
  for (const Case& c : cases) {
    int length = -1;
    std::string got = KeyList(c.section, c.size, &length);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.section << " " << c.size;
    EXPECT_EQ(length, c.length) << c.section << " " << c.size;
  }
}

TEST_F(ProfileTest, WritesReplaceInPlaceAndKeepEverythingElse) {
  ASSERT_EQ(WritePrivateProfileString("settings", "CASE", "on", path_.c_str()), TRUE);
  ASSERT_EQ(WritePrivateProfileString("Settings", "StopDate", "931231", path_.c_str()), TRUE);
  ASSERT_EQ(WritePrivateProfileString("Reports", "tree.txt", "Tree", path_.c_str()), TRUE);
  ASSERT_EQ(WritePrivateProfileString("Extra", "Key", " value ", path_.c_str()), TRUE);
  EXPECT_EQ(Get(path_),
            "; Vantro settings\r\n"
            "[Settings]\r\n"
            "Case=on\r\n"
            "  ScriptDir =  /opt/vantro/scripts  \r\n"
            "StartDate=\r\n"
            ";StopDate=991231\r\n"
            "StopDate=931231\r\n"
            "\r\n"
            "[ filters ]\r\n"
            "meraimp.so=MERA INDEX listing\r\n"
            "discimp.so=CD-ROM directory listing\r\n"
            "halvimp.so=Halvex IDX index\r\n"
            "\r\n"
            "[Reports]\r\n"
            "list.txt=Short list\r\n"
            "tree.txt=Tree\r\n"
            "\r\n"
            "[Extra]\r\n"
            "Key=value\r\n");
  EXPECT_EQ(Read("Settings", "Case", ""), "on");
  EXPECT_EQ(Read("Extra", "key", ""), "value");
}

TEST_F(ProfileTest, WriteCreatesAMissingFileAndKeepsPermissions) {
  std::string fresh = dir_ + "/new.ini";
  mode_t old = umask(022);
  ASSERT_EQ(WritePrivateProfileString("Settings", "Case", "off", fresh.c_str()), TRUE);
  umask(old);
  EXPECT_EQ(Get(fresh), "[Settings]\r\nCase=off\r\n");
  struct stat info;
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_EQ(chmod(path_.c_str(), 0604), 0);
  ASSERT_EQ(WritePrivateProfileString("Settings", "Case", "on", path_.c_str()), TRUE);
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);

  // A file with bare line feeds gets bare line feeds; no temporary file is left behind.
  std::string unix = dir_ + "/unix.ini";
  Put(unix, "[A]\nx=1");
  ASSERT_EQ(WritePrivateProfileString("A", "y", "2", unix.c_str()), TRUE);
  EXPECT_EQ(Get(unix), "[A]\nx=1\ny=2\n");
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 3").c_str()), 0);

  EXPECT_EQ(WritePrivateProfileString("A", "y", "2", (dir_ + "/no/such/dir.ini").c_str()), FALSE);
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
  ASSERT_EQ(WritePrivateProfileString("Settings", "StartDate", nullptr, path_.c_str()), TRUE);
  EXPECT_EQ(Read("Settings", "StartDate", "gone"), "gone");
  ASSERT_EQ(WritePrivateProfileString("Filters", nullptr, nullptr, path_.c_str()), TRUE);
  int length = -1;
  KeyList("Filters", 50, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(Read("Reports", "list.txt", ""), "Short list");
  EXPECT_EQ(Read("Settings", "Case", ""), "off");
}

TEST_F(ProfileTest, FlushThenReadSeesAnotherProgramsEdit) {
  EXPECT_EQ(Read("Settings", "Case", ""), "off");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(WritePrivateProfileString("Settings", "Case", "on", path_.c_str()) == TRUE ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(WritePrivateProfileString(nullptr, nullptr, nullptr, path_.c_str()), TRUE);
  EXPECT_EQ(Read("Settings", "Case", ""), "on");
}

TEST_F(ProfileTest, WriteThroughASymbolicLinkKeepsTheLink) {
  // An INI kept elsewhere and linked in beside the program: the link stays, the file it names changes.
  ASSERT_EQ(mkdir((dir_ + "/real").c_str(), 0755), 0);
  const std::string real = dir_ + "/real/vantro.ini";
  Put(real, kIni);
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  const std::string link = dir_ + "/linked.ini";
  ASSERT_EQ(symlink("real/vantro.ini", link.c_str()), 0);

  ASSERT_EQ(WritePrivateProfileString("Settings", "Case", "on", link.c_str()), TRUE);
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  char buffer[20];
  GetPrivateProfileString("Settings", "Case", "", buffer, sizeof buffer, real.c_str());
  EXPECT_STREQ(buffer, "on");
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "/real' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(ProfileTest, WritesThatWouldMakeMoreThanOneLineAreRefused) {
  // Each of these, written as it is, would add keys or sections of the caller's text, or write a
  // line that reads back as something else; the file must stay as it was.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Settings", "StartDate", "900101\n[Filters]\n../evil.so=Evil"},
      {"Settings", "StartDate", "900101\r\n[Filters]\r\n"},
      {"Settings", "StartDate", "9001\r01"},
      {"Settings", "Case\nmeraimp.so", "x"},
      {"Settings]\r\n[Filters", "evil.so", "Evil"},
      {"Settings\n", "Case", "on"},
      {"Filters] x", "evil.so", "Evil"},
      {"Settings", "Case=on\r", "x"},
      {"Settings", "Case=on", "x"},
      {"Settings", "[Filters", "x"},
      {"Settings", ";Case", "x"},
      {"Settings\r", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path_.c_str()), FALSE)
        << c.section << "/" << (c.key ? c.key : "(null)");
    EXPECT_EQ(Get(path_), kIni) << c.section << "/" << (c.key ? c.key : "(null)");
  }
  // Line ends and blanks around a value are no part of it, and a value may hold brackets.
  ASSERT_EQ(WritePrivateProfileString("Settings", "StartDate", "[900101]=a;b", path_.c_str()), TRUE);
  EXPECT_EQ(Read("Settings", "StartDate", ""), "[900101]=a;b");
}

TEST_F(ProfileTest, AReadOnlyFileIsNotRewritten) {
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  // The folder is writable, so only the file's own permission stands in the way; a privileged
  // writer is held by it too.
  EXPECT_EQ(WritePrivateProfileString("Settings", "Case", "on", path_.c_str()), FALSE);
  EXPECT_EQ(WritePrivateProfileString("Settings", "Case", nullptr, path_.c_str()), FALSE);
  EXPECT_EQ(WritePrivateProfileString("Reports", nullptr, nullptr, path_.c_str()), FALSE);
  EXPECT_EQ(Get(path_), kIni);
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 1").c_str()), 0) << "a temporary file stayed";

  // Another user's file that only its owner may write, in a folder that anyone may write.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(WritePrivateProfileString("Settings", "Case", "on", path_.c_str()) == FALSE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's write was not refused";
  EXPECT_EQ(Get(path_), kIni);
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
}

TEST_F(ProfileTest, OnlyARegularFileIsAProfile) {
  // A pipe would block the open, /dev/zero would never end, and a write must not rename a new
  // file over a device.
  const std::string pipe = dir_ + "/pipe.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero"), std::string("/dev/null"), dir_}) {
    char buffer[20];
    EXPECT_EQ(GetPrivateProfileString("Settings", "Case", "dflt", buffer, sizeof buffer, path.c_str()), 4) << path;
    EXPECT_STREQ(buffer, "dflt") << path;
  }
  EXPECT_EQ(WritePrivateProfileString("Settings", "Case", "on", pipe.c_str()), FALSE);
  struct stat info;
  ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

namespace {

// The INI writer with a fault at every call of the file layer in turn (the test seam): a write
// that reports success has changed its one key, one that reports failure left the file byte for
// byte, and neither leaves a temporary file beside it. The same holds for ReplaceFileWith itself.
TEST_F(ProfileTest, AFaultAtAnyCallOfAWriteLosesNothing) {
  const char* const faults[] = {"EIO", "ENOSPC:each", "short", "EINTR"};
  for (const char* error : faults) {
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 500);
      Put(path_, kIni);
      const std::string armed = std::string("all:") + std::to_string(n) + ":" + error;
      SCOPED_TRACE(armed);
      ASSERT_TRUE(ArmIoFault(armed.c_str())) << "a build with the tests has the seam";
      const BOOL written = WritePrivateProfileString("Settings", "Case", "on", path_.c_str());
      const bool fired = IoFaultFired();
      DisarmIoFault();
      if (written) {
        EXPECT_EQ(Read("Settings", "Case", "?"), "on");
        std::string expected = kIni;
        expected.replace(expected.find("Case=off"), 8, "Case=on");
        EXPECT_EQ(Get(path_), expected);
      } else {
        EXPECT_EQ(Get(path_), kIni);
      }
      int files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
      EXPECT_EQ(files, 1);
      if (!fired) {
        EXPECT_TRUE(written);
        break;
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
