// The library loader against small libraries built beside the tests, and the program's own paths.
#include "platform/library.h"
#include "platform/resources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string kLibs = PLATFORM_TEST_LIBS;
const std::string kUpper = kLibs + "/upper_exports.so";
const std::string kRefusing = kLibs + "/refusing_main.so";

class Loader : public ::testing::Test {
 protected:
  void TearDown() override { SetProgramPathForTesting(nullptr); }
};

using IntProc = int (*)();

}  // namespace

TEST_F(Loader, ExportsMatchWithoutRegardToCase) {
  HINSTANCE lib = LoadLibrary(kUpper.c_str());
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"OPENINDEXFILE", "OpenIndexFile", "openindexfile", "LibMain"}) {
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  }
  // Lower-case exports are found from any spelling too.
  auto lower = reinterpret_cast<IntProc>(GetProcAddress(lib, "LOWERCASEONLY"));
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower(), 7);
  // Variables are exports like functions.
  EXPECT_NE(GetProcAddress(lib, "LoadCounter"), nullptr);
  // Missing, hidden, and names that only the libraries it depends on define.
  for (const char* name : {"ReadNextRecord", "HIDDENFUNC", "hiddenfunc", "malloc", "", "OPENINDEXFIL"}) {
    EXPECT_EQ(GetProcAddress(lib, name), nullptr) << name;
  }
  FreeLibrary(lib);
}

TEST_F(Loader, LibMainGetsTheHandleAndResourcesAreAttached) {
  HINSTANCE lib = LoadLibrary(kUpper.c_str());
  ASSERT_NE(lib, nullptr);
  auto seen = static_cast<HINSTANCE*>(GetProcAddress(lib, "SEENINSTANCE"));
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(*seen, lib);
  const ModuleResources* resources = GetModuleResources(lib);
  ASSERT_NE(resources, nullptr);
  ASSERT_EQ(resources->dialogCount, 1);
  EXPECT_STREQ(resources->dialogs[0].name, "INFO");
  // The program's own table is a different one.
  EXPECT_NE(GetModuleResources(GetProgramInstance()), resources);

  char path[4096];
  int length = GetModuleFileName(lib, path, sizeof path);
  EXPECT_EQ(length, int(std::strlen(path)));
  EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/') + 1), "upper_exports.so");
  EXPECT_EQ(path[0], '/');
  FreeLibrary(lib);
  EXPECT_EQ(GetModuleResources(lib), nullptr);
}

TEST_F(Loader, FreeLibraryStartsVariablesAfresh) {
  for (int round = 0; round < 2; ++round) {
    HINSTANCE lib = LoadLibrary(kUpper.c_str());
    ASSERT_NE(lib, nullptr);
    auto open = reinterpret_cast<IntProc>(GetProcAddress(lib, "OpenIndexFile"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open(), 1) << "round " << round;
    EXPECT_EQ(open(), 2);
    FreeLibrary(lib);
  }
}

TEST_F(Loader, LoadingTwiceGivesOneModuleUntilBothAreFreed) {
  HINSTANCE first = LoadLibrary(kUpper.c_str());
  HINSTANCE second = LoadLibrary(kUpper.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  auto open = reinterpret_cast<IntProc>(GetProcAddress(first, "OPENINDEXFILE"));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open(), 1);
  FreeLibrary(first);
  // One load is still outstanding: the library and its variables stay.
  open = reinterpret_cast<IntProc>(GetProcAddress(second, "OPENINDEXFILE"));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open(), 2);
  FreeLibrary(second);
  EXPECT_EQ(dlopen(kUpper.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(GetProcAddress(second, "OPENINDEXFILE"), nullptr);
}

TEST_F(Loader, LibMainReturningZeroRefusesTheLoad) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(LoadLibrary(kRefusing.c_str()), nullptr);
    // A refused library does not stay loaded.
    EXPECT_EQ(dlopen(kRefusing.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

TEST_F(Loader, BareNamesAreLookedForBesideTheProgramFirst) {
  EXPECT_EQ(LoadLibrary("upper_exports.so"), nullptr);  // not beside the test program
  SetProgramPathForTesting((kLibs + "/vantro").c_str());
  HINSTANCE lib = LoadLibrary("upper_exports.so");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(GetProcAddress(lib, "OPENINDEXFILE"), nullptr);
  FreeLibrary(lib);
  // A name not there goes to the system loader.
  HINSTANCE system = LoadLibrary("libm.so.6");
  ASSERT_NE(system, nullptr);
  EXPECT_NE(GetProcAddress(system, "cos"), nullptr);
  EXPECT_NE(GetProcAddress(system, "FREXP"), nullptr);
  FreeLibrary(system);
}

// An installed copy keeps its plug-ins and help in folders of their own, which the program adds;
// what lies beside the program still comes first. (The folders stay added for this process.)
TEST_F(Loader, AddedFoldersAreLookedInAfterTheProgramsOwn) {
  SetProgramPathForTesting("/nonexistent/bin/vantro");
  EXPECT_EQ(LoadLibrary("upper_exports.so"), nullptr);
  AddLibraryFolder("/nonexistent/lib");
  AddLibraryFolder(kLibs.c_str());
  HINSTANCE lib = LoadLibrary("upper_exports.so");
  ASSERT_NE(lib, nullptr);
  char path[PATH_MAX];
  GetModuleFileName(lib, path, sizeof path);
  EXPECT_EQ(std::string(path), kUpper);
  FreeLibrary(lib);

  char data[PATH_MAX];
  const std::string help = kLibs + "/help.hlp";
  FILE* file = std::fopen(help.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case before[] = {{"help.hlp", "/nonexistent/bin/help.hlp"}, {"/abs/x.hlp", "/abs/x.hlp"}};
  for (const Case& c : before) {
    FindDataFile(c.name, data, sizeof data);
    EXPECT_EQ(std::string(data), c.expected) << c.name;
  }
  AddDataFolder("/nonexistent/share");
  AddDataFolder(kLibs.c_str());
  const Case after[] = {
      {"help.hlp", help},                                // found in the second data folder
      {"missing.hlp", "/nonexistent/bin/missing.hlp"},  // not anywhere: where it was expected
  };
  for (const Case& c : after) {
    FindDataFile(c.name, data, sizeof data);
    EXPECT_EQ(std::string(data), c.expected) << c.name;
  }
  // Beside the program wins over the added folders.
  const std::string beside = kLibs + "/beside";
  mkdir(beside.c_str(), 0755);
  file = std::fopen((beside + "/help.hlp").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  SetProgramPathForTesting((beside + "/vantro").c_str());
  FindDataFile("help.hlp", data, sizeof data);
  EXPECT_EQ(std::string(data), beside + "/help.hlp");
  std::remove((beside + "/help.hlp").c_str());
  rmdir(beside.c_str());
  std::remove(help.c_str());
}

TEST_F(Loader, FailedLoadsGiveNull) {
  for (const char* name : {"", "no_such_library.so", "/nonexistent/dir/x.so", "/etc/hostname"}) {
    EXPECT_EQ(LoadLibrary(name), nullptr) << name;
  }
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "OPENINDEXFILE"), nullptr);
}

TEST_F(Loader, ProgramPathAndIniPath) {
  struct Case {
    const char* program;
    const char* ini;
  } cases[] = {
      {"/opt/vantro/vantro", "/opt/vantro/vantro.ini"},
      {"/opt/vantro/vantro.exe", "/opt/vantro/vantro.ini"},
      {"/opt/v2.1/vantro", "/opt/v2.1/vantro.ini"},  // a dot in a folder is no extension
      {"/opt/vantro/vantro.bin.x", "/opt/vantro/vantro.bin.ini"},
      {"/opt/vantro/.vantro", "/opt/vantro/.vantro.ini"},  // a leading dot opens a hidden name
      {"/opt/vantro/vantro.", "/opt/vantro/vantro.ini"},
      {"vantro", "vantro.ini"},
  };
  char buffer[256];
  for (const Case& c : cases) {
    SetProgramPathForTesting(c.program);
    EXPECT_EQ(GetProgramIniPath(buffer, sizeof buffer), int(std::strlen(c.ini))) << c.program;
    EXPECT_STREQ(buffer, c.ini) << c.program;
    EXPECT_EQ(GetModuleFileName(GetProgramInstance(), buffer, sizeof buffer), int(std::strlen(c.program)));
    EXPECT_STREQ(buffer, c.program);
  }
  // Cut to fit the caller's buffer.
  SetProgramPathForTesting("/opt/vantro/vantro");
  char small[8];
  EXPECT_EQ(GetProgramIniPath(small, sizeof small), 7);
  EXPECT_STREQ(small, "/opt/va");

  // Without the override, the real program file.
  SetProgramPathForTesting(nullptr);
  ASSERT_GT(GetModuleFileName(GetProgramInstance(), buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer).substr(std::string(buffer).rfind('/') + 1), "platform_tests");
  GetProgramIniPath(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer).substr(std::string(buffer).rfind('/') + 1), "platform_tests.ini");
}

TEST_F(Loader, StartedThroughALinkByARelativePath) {
  // The child run: report where this program thinks it lives.
  if (const char* report = std::getenv("VANTRO_PATHS_REPORT")) {
    char program[PATH_MAX], ini[PATH_MAX];
    GetModuleFileName(GetProgramInstance(), program, sizeof program);
    GetProgramIniPath(ini, sizeof ini);
    FILE* out = std::fopen(report, "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%s\n%s\n", program, ini);
    std::fclose(out);
    return;
  }
  // The INI and the plug-ins lie beside the program file itself, not beside a link to it, and a
  // relative start does not tie them to the folder the program was started from.
  char real[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", real, sizeof real - 1);
  ASSERT_GT(length, 0);
  real[length] = '\0';
  char folder[] = "/tmp/vantro-link-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string link = std::string(folder) + "/vantro";
  const std::string report = std::string(folder) + "/paths";
  ASSERT_EQ(symlink(real, link.c_str()), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(folder) != 0) _exit(2);
    setenv("VANTRO_PATHS_REPORT", report.c_str(), 1);
    execl("./vantro", "./vantro", "--gtest_filter=Loader.StartedThroughALinkByARelativePath", nullptr);
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char program[PATH_MAX] = {}, ini[PATH_MAX] = {};
  FILE* in = std::fopen(report.c_str(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(std::fscanf(in, "%s %s", program, ini), 2);
  std::fclose(in);
  EXPECT_STREQ(program, real);
  EXPECT_EQ(std::string(ini), std::string(real) + ".ini");
  EXPECT_EQ(std::system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}
