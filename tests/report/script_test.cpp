// Report scripts run through RunScript and the real "SCRIPT" dialog under the platform's scripted
// mode: what each script writes to its file or the clipboard, and the outcome it reports. Built
// twice: once headless (the batch program's way) and once with the window system started.
#include "catalog/catalog.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "report/report.h"
#include "program/program_state.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "tests/report/report_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kHitCount = 500;
const char* const kUntouched = "clipboard untouched";

std::vector<HitFields> MakeHits() {
  static std::vector<std::string> names;
  static std::vector<std::string> descriptions;
  names.clear();
  descriptions.clear();
  for (int i = 0; i < kHitCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    names.push_back(i < 3 ? std::string(1, char('A' + i)) : std::string(name));
    descriptions.push_back("File number " + std::to_string(i));
  }
  std::vector<HitFields> hits;
  for (int i = 0; i < kHitCount; ++i) {
    hits.push_back({"C:", i % 2 ? "GAMES>" : "WIN3.UTIL", names[size_t(i)].c_str(), "1.0",
                    i % 3 ? "1234" : "0", "W", "940301", descriptions[size_t(i)].c_str()});
  }
  return hits;
}

void MarkFirst(int count) {
  std::vector<int> positions;
  for (int i = 0; i < count; ++i) positions.push_back(i);
  MarkHits(positions);
}

void PutOnClipboard(const char* text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, DWORD(std::strlen(text) + 1));
  std::strcpy(static_cast<char*>(GlobalLock(block)), text);
  GlobalUnlock(block);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_OEMTEXT, block);
  CloseClipboard();
}

std::string Replace(std::string text, const std::string& token, const std::string& by) {
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
    text.replace(at, token.size(), by);
  return text;
}

#ifdef VANTRO_WITH_WINDOWS
// A name of its own, so that both builds' tests stand side by side in one test run.
#define ReportScriptTest ReportScriptWindowTest
class WindowSystem : public ::testing::Environment {
 public:
  void SetUp() override {
    static char name[] = "report_script_window_test";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    InitializeWindowSystem(argc, argv);
  }
};
const auto* const kWindowSystem = ::testing::AddGlobalTestEnvironment(new WindowSystem);
#endif

class ReportScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const ModuleResources resources = {&kScriptDialog, 1, nullptr, 0, nullptr, 0};
    if (GetModuleResources(GetProgramInstance()) == nullptr)
      RegisterModuleResources(GetProgramInstance(), &resources);
    EnableScriptedMode(TRUE);
    LoadHits(MakeTestFolder("script-hits"), MakeHits());
  }
  static void TearDownTestSuite() { FreeWorkBlocks(); }

  void SetUp() override {
    folder_ = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = folder_ + "/out.txt";
    ClearScriptedQueues();
    ClearRecordedMessageBoxes();
    PutOnClipboard(kUntouched);
    MarkFirst(3);
  }

  // Writes the script ($OUT and $DIR stand for the output file and the test's folder), runs it
  // and returns the outcome message.
  std::string Run(const std::string& script) {
    const std::string path = folder_ + "/script.rpt";
    WriteWholeFile(path, Replace(Replace(script, "$OUT", out_), "$DIR", folder_));
    ran_ = RunScript(path.c_str(), nullptr);
    char text[100];
    FormatScriptResult(text, sizeof text);
    return text;
  }

  std::string Output() const { return ReadWholeFile(out_); }
  bool OutputExists() const { return std::filesystem::exists(out_); }

  std::string folder_;
  std::string out_;
  int ran_ = -1;
};

struct FileCase {
  const char* what;
  std::string script;
  const char* message;
  std::optional<std::string> output;  // none: no file is made
};

TEST_F(ReportScriptTest, FileReportsAndTheirOutcomes) {
  const std::string longLine = "title " + std::string(600, 'x') + "\n";
  const std::string footer295 = std::string(295, 'a');
  const FileCase cases[] = {
      {"list of three", "device $OUT\nheader List\\n\nrecord %filename\\n\nclose\n", "script succesful",
       "List\r\nA\r\nB\r\nC\r\n"},
      {"script with CR LF", "device $OUT\r\nheader List\\n\r\nrecord %filename\\n\r\nclose\r\n",
       "script succesful", "List\r\nA\r\nB\r\nC\r\n"},
      {"no close", "device $OUT\nheader List\\n\nrecord %filename\\n\n",
       "Error in script: device was not closed at line 4", "List\r\nA\r\nB\r\nC\r\n"},
      {"no device", "header X\n", "Error in script: file not open at line 1", std::nullopt},
      {"close without device", "close\n", "Error in script: file not open at line 2", std::nullopt},
      {"device that cannot open", "device $DIR/missing/out.txt\n",
       "Error in script: cannot open file at line 1", std::nullopt},
      {"device without a word", "device\n", "Error in script: cannot open file at line 1", std::nullopt},
      {"command case", "device $OUT\nHeader a\\n\nHEADER b\\n\nheader c\\n\nclose\n", "script succesful",
       "a\r\nb\r\nc\r\n"},
      {"no such command", "device $OUT\nheaders x\nclose\n", "Error in script: unknown command at line 2",
       ""},
      {"tab after command", "device $OUT\nheader\tx\n", "Error in script: unknown command at line 2", ""},
      {"comments and empty lines count", "; comment\n\ndevice $OUT\n   \n;x\nclose\n ; not one\n",
       "Error in script: unknown command at line 7", ""},
      {"spaces belong to the argument", "device $OUT\nheader   Title\\n\nclose\n", "script succesful",
       "  Title\r\n"},
      {"footer after record", "device $OUT\nrecord %filename\\n\nfooter y\n",
       "Error in script: footer has to be declared before record at line 3", "A\r\nB\r\nC\r\n"},
      {"second record", "device $OUT\nrecord a\nrecord b\n",
       "Error in script: only one record section allowed at line 3", "aaa"},
      {"header after record", "device $OUT\nrecord a\nheader b\n",
       "Error in script: header section after body at line 3", "aaa"},
      {"title anywhere", "title My report\ndevice $OUT\nrecord %filename\\n\ntitle My report\nclose\n",
       "script succesful", "A\r\nB\r\nC\r\n"},
      {"footer written by close",
       "device $OUT\nfooter Total: %record [%filename]\\n\nrecord %filename\\n\nclose\n", "script succesful",
       "A\r\nB\r\nC\r\nTotal:   3 []\r\n"},
      {"commands without argument", "device $OUT\nheader\npage\nfooter \nrecord\nclose\n", "script succesful",
       ""},
      {"Ctrl-Z ends the script", "device $OUT\nheader a\\n\nclose\n\x1aheader b\\n\n", "script succesful",
       "a\r\n"},
      // The line cut by Ctrl-Z has no line feed, so removing the last character eats its "e".
      {"Ctrl-Z within a line", "device $OUT\nheader a\\n\nclose\x1a\nheader b\\n\n",
       "Error in script: unknown command at line 3", "a\r\n"},
      {"over-long line read as two", longLine, "Error in script: unknown command at line 2", std::nullopt},
      {"stored footer limit", "device $OUT\nfooter " + footer295 + "\nfooter bb\nfooter cccc\nclose\n",
       "script succesful", footer295 + "bb"},
      {"empty script", "", "script succesful", std::nullopt},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(out_);
    EXPECT_EQ(Run(c.script), c.message);
    EXPECT_EQ(ran_, 1);
    if (c.output)
      EXPECT_EQ(Output(), *c.output);
    else
      EXPECT_FALSE(OutputExists());
  }
}

struct PagingCase {
  const char* what;
  const char* script;
  int marked;
  std::string output;
};

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

TEST_F(ReportScriptTest, Paging) {
  std::string page200;
  char line[16];
  for (int i = 0; i < 300; ++i) {
    std::snprintf(line, sizeof line, "%3d\r\n", i);
    page200 += line;
  }
  page200 += "=\r\n";

  const PagingCase cases[] = {
      // 10 lines less a two-line footer less one: the page breaks at 7 lines; the footer shows the
      // old page number, the repeated header starts the next page.
      {"page 10 with a two-line footer",
       "device $OUT\npage 10\nheader H1\\n\nheader H2\\n\nfooter -%page-\\n\\n\nrecord %record\\n\nclose\n",
       12, Lines({"H1",  "H2",  "  0", "  1", "  2", "  3", "  4", "-1-", "",    "H1",  "H2",  "  5",
                  "  6", "  7", "  8", "  9", "-2-", "",    "H1",  "H2",  " 10", " 11", "-3-", ""})},
      {"headers without line feeds repeat on one line",
       "device $OUT\npage 4\nheader <\nheader >\\n\nrecord %filename\\n\nclose\n", 3,
       Lines({"<>", "A", "B", "<>", "C"})},
      {"page 0 never breaks", "device $OUT\npage 0\nfooter =\\n\nrecord %filename\\n\nclose\n", 3,
       Lines({"A", "B", "C", "="})},
      {"page 1 breaks after every template", "device $OUT\npage 1\nfooter -\nrecord %filename\\n\nclose\n", 3,
       "A\r\n-B\r\n-C\r\n---"},
      // Lines on the page are counted in eight bits, so a threshold of 198 is never reached.
      {"page 200 never breaks", "device $OUT\npage 200\nfooter =\\n\nrecord %record\\n\nclose\n", 300,
       page200},
      // The footer written by close fills the page, so the page test writes it once more.
      {"close fills the page", "device $OUT\npage 10\nfooter \\n\\n\nrecord %filename\\n\nclose\n", 6,
       Lines({"A", "B", "C", "F003.ZIP", "F004.ZIP", "F005.ZIP", "", "", "", ""})},
      {"page set late applies from the next template",
       "device $OUT\nheader H\\n\nheader I\\n\npage 3\nrecord %filename\\n\nclose\n", 2,
       Lines({"H", "I", "A", "H", "I", "B", "H", "I", "H", "I"})},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.what);
    MarkFirst(c.marked);
    EXPECT_EQ(Run(c.script), "script succesful");
    EXPECT_EQ(Output(), c.output);
  }
}

TEST_F(ReportScriptTest, ClipboardReports) {
  EXPECT_EQ(Run("device clipboard\nheader List\\n\nrecord %filename\\n\nclose\n"), "script succesful");
  EXPECT_EQ(ScriptedClipboardText(), "List\nA\nB\nC\n");

  // Without close the text is discarded, not handed over.
  PutOnClipboard(kUntouched);
  EXPECT_EQ(Run("device clipboard\nheader List\\n\nrecord %filename\\n\n"),
            "Error in script: device was not closed at line 4");
  EXPECT_EQ(ScriptedClipboardText(), kUntouched);

  // A second device drops the clipboard text; the next run's file gets its report.
  EXPECT_EQ(Run("device clipboard\nheader one\\n\ndevice $OUT\nheader two\\n\nclose\n"), "script succesful");
  EXPECT_EQ(ScriptedClipboardText(), kUntouched);
  EXPECT_EQ(Output(), "two\r\n");

  // 500 lines of 61 characters pass the 29999 the block holds: the run stops at the record line.
  MarkFirst(kHitCount);
  EXPECT_EQ(Run("device clipboard\nrecord %filename\\p60\\n\nclose\n"),
            "Error in script: cannot open file at line 2");
  EXPECT_EQ(ScriptedClipboardText(), kUntouched);
  // Just below the limit it is all there.
  EXPECT_EQ(Run("device clipboard\nrecord %filename\\p58\\n\nclose\n"), "script succesful");
  EXPECT_EQ(ScriptedClipboardText().size(), 500u * 59u);
}

TEST_F(ReportScriptTest, DeviceWhileADeviceIsOpenKeepsTheEarlierFile) {
  const std::string second = folder_ + "/second.txt";
  EXPECT_EQ(Run("device $OUT\nfooter end\\n\nheader one\\n\ndevice " + second + "\nheader two\\n\nclose\n"),
            "script succesful");
  EXPECT_EQ(Output(), "one\r\n");
  EXPECT_EQ(ReadWholeFile(second), "two\r\nend\r\n");
}

TEST_F(ReportScriptTest, OutputFileChosenInTheSaveDialog) {
  const std::string chosen = folder_ + "/chosen.txt";
  QueueFileDialogAnswer(chosen.c_str());
  EXPECT_EQ(Run("device ask Text files (*.txt)|*.txt|\nrecord %filename\\n\nclose\n"), "script succesful");
  EXPECT_EQ(ReadWholeFile(chosen), "A\r\nB\r\nC\r\n");
  ASSERT_EQ(RecordedFileDialogTitles().size(), 1u);
  EXPECT_EQ(RecordedFileDialogTitles()[0], "Save Output File As");

  // Cancelled: nothing to write to.
  EXPECT_EQ(Run("title x\ndevice ask Text files (*.txt)|*.txt|\nrecord %filename\\n\nclose\n"),
            "Error in script: cannot open file at line 2");
}

// The file types of `device ask` come from the script as written: a list without its closing
// "|", a display without a pattern, or a line that fills the whole line buffer is still read only
// as far as the script's text goes (the sanitizer build and the script fuzz target catch a read
// past it).
TEST_F(ReportScriptTest, SaveDialogTypesAsTheScriptGivesThem) {
  const struct {
    const char* what;
    std::string filter;
    std::vector<std::string> types;
  } cases[] = {
      {"closed by |", "Text files (*.txt)|*.txt|", {"Text files (*.txt) (*.txt)"}},
      {"without the closing |", "Text files (*.txt)|*.txt", {"Text files (*.txt) (*.txt)"}},
      {"two pairs, the last open", "Text|*.txt|All|*", {"Text (*.txt)", "All (*)"}},
      {"a display without a pattern", "Text files", {}},
      // The line is cut to its 500-byte buffer: "device ask T|", 485 x, the line feed and the NUL.
      {"a line that fills the buffer", "T|" + std::string(600, 'x'), {"T (" + std::string(485, 'x') + ")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run("device ask " + c.filter + "\nrecord %filename\\n\nclose\n"),
              "Error in script: cannot open file at line 1");
    ASSERT_FALSE(RecordedFileDialogTypes().empty());
    EXPECT_EQ(RecordedFileDialogTypes().back(), c.types);
  }
}

TEST_F(ReportScriptTest, CancelFinishesTheRecordSectionFirst) {
  MarkFirst(kHitCount);
  // The click lands at the first message pump, after the first record is written.
  RunWhenDialogShows("SCRIPT", [](HWND dialog) {
    RunAfter(0, [dialog] { ClickControl(dialog, ProgressIds::kCmdCancel); });
  });
  EXPECT_EQ(Run("device $OUT\nrecord %filename\\n\nclose\n"), "Error in script: Aborted by user at line 2");
  const std::string output = Output();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), kHitCount);
  EXPECT_TRUE(output.ends_with("F499.ZIP\r\n"));
}

// A script of endless empty lines (a device that yields only zero bytes) writes nothing, and so
// never reaches the pump that writing runs: the lines themselves run it, and Cancel stops it.
TEST_F(ReportScriptTest, CancelStopsAScriptOfEndlessEmptyLines) {
  RunWhenDialogShows("SCRIPT", [](HWND dialog) {
    RunAfter(0, [dialog] { ClickControl(dialog, ProgressIds::kCmdCancel); });
  });
  EXPECT_EQ(RunScript("/dev/zero", nullptr), 1);
  EXPECT_EQ(LastScriptError(), kAbortedByUser);
}

// A report never writes over what it reads: the script it runs or the catalog of its hits, named
// as they are or through a link. The run stops before the file is opened.
TEST_F(ReportScriptTest, OutputIsNeverTheScriptOrTheCatalog) {
  const std::string catalog = folder_ + "/hits.dbf";
  WriteWholeFile(catalog, "catalog bytes");
  WriteWholeFile(folder_ + "/hits.dir", "msdos\n");
  std::filesystem::create_symlink(catalog, folder_ + "/link.dbf");
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog.c_str());
  const struct {
    const char* what;
    const char* device;
  } cases[] = {
      {"the script itself", "$DIR/script.rpt"},
      {"the catalog", "$DIR/hits.dbf"},
      {"a link to the catalog", "$DIR/link.dbf"},
      {"the catalog by another path", "$DIR/../$NAME/hits.dbf"},
      {"the catalog's directory list", "$DIR/hits.dir"},
      {"the INI file in use", "$DIR/vantro.ini"},
      {"a filter library", "$DIR/plugin.so"},
  };
  // The INI file that names the filters, and a library (any file with the ELF signature).
  WriteWholeFile(folder_ + "/vantro.ini", "[Filters]\nplugin.so=Plug-in\n");
  WriteWholeFile(folder_ + "/plugin.so", std::string("\x7f" "ELF\2\1\1", 7) + std::string(64, '\0'));
  char savedIni[kPathSize];
  std::snprintf(savedIni, sizeof savedIni, "%s", g_iniPath);
  std::snprintf(g_iniPath, sizeof g_iniPath, "%s/vantro.ini", folder_.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string device = Replace(c.device, "$NAME", std::filesystem::path(folder_).filename().string());
    EXPECT_EQ(Run("device " + device + "\nrecord %filename\\n\nclose\n"),
              "Error in script: output file is the catalog or the script at line 1");
    EXPECT_EQ(LastScriptError(), kOutputIsInput);
    EXPECT_EQ(ReadWholeFile(catalog), "catalog bytes");
    EXPECT_EQ(ReadWholeFile(folder_ + "/hits.dir"), "msdos\n");
    EXPECT_EQ(ReadWholeFile(folder_ + "/script.rpt").substr(0, 7), "device ");
    EXPECT_EQ(ReadWholeFile(folder_ + "/vantro.ini"), "[Filters]\nplugin.so=Plug-in\n");
    EXPECT_EQ(ReadWholeFile(folder_ + "/plugin.so").substr(0, 4), "\x7f" "ELF");
  }
  std::snprintf(g_iniPath, sizeof g_iniPath, "%s", savedIni);
  g_currentCatalog[0] = '\0';
}

// Output that cannot be written to its end (a full device, a file-size limit) ends the run with
// "cannot write file", never with success; the message names the output file.
TEST_F(ReportScriptTest, OutputThatCannotBeWrittenIsAnError) {
  MarkFirst(kHitCount);
  const struct {
    const char* what;
    const char* device;
    const char* close;
    long limit;  // file-size limit, 0: none
    const char* message;
  } cases[] = {
      {"a full device", "/dev/full", "close\n", 0, "Error in script: cannot write file at line 3"},
      {"a full device left open", "/dev/full", "", 0, "Error in script: cannot write file at line 3"},
      {"a file-size limit", "$OUT", "close\n", 1000, "Error in script: cannot write file at line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rlimit old = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    if (c.limit > 0) small.rlim_cur = rlim_t(c.limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        Run(std::string("device ") + c.device + "\nrecord %filename %desc\\n\n" + c.close);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(message, c.message);
    EXPECT_EQ(LastScriptError(), kCannotWriteFile);
    EXPECT_EQ(std::string(LastScriptFile()), Replace(c.device, "$OUT", out_));
    EXPECT_EQ(LastScriptFileError(), c.limit > 0 ? EFBIG : ENOSPC);
  }
}

TEST_F(ReportScriptTest, ResultMessageBoxes) {
  Run("device $OUT\nclose\n");
  EXPECT_EQ(ShowScriptResult(nullptr), 0);
  Run("device $OUT\nbogus\n");
  EXPECT_EQ(ShowScriptResult(nullptr), kUnknownCommand);
  EXPECT_EQ(LastScriptError(), kUnknownCommand);
  EXPECT_EQ(LastScriptLine(), 2);

  EXPECT_EQ(RunScript((folder_ + "/no-such-script.rpt").c_str(), nullptr), 0);
  EXPECT_EQ(ShowScriptResult(nullptr), kCannotOpenScriptFile);

  const auto& boxes = RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "script succesful");
  EXPECT_EQ(boxes[0].caption, "Script");
  EXPECT_EQ(boxes[0].flags, MB_OK);
  EXPECT_EQ(boxes[1].text, "Error in script: unknown command at line 2");
  EXPECT_EQ(boxes[1].flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(boxes[2].text, "Error in script: cannot open script file");
  EXPECT_EQ(boxes[2].caption, "Script");
}

TEST_F(ReportScriptTest, RunDateIsTheRunStartTime) {
  SetNextRunStartTime(MarchFirst1994());
  EXPECT_EQ(Run("device $OUT\nheader %rdate\\n\nclose\n"), "script succesful");
  EXPECT_EQ(Output(), "Tue Mar 01 09:15:00 1994\r\n");
  // Only the next run: the one after it shows its own start.
  Run("device $OUT\nheader %rdate\\n\nclose\n");
  EXPECT_NE(Output(), "Tue Mar 01 09:15:00 1994\r\n");
}

// The scripts shipped for the demo, over a few hits.
TEST_F(ReportScriptTest, SampleScripts) {
  const char* source = std::getenv("VANTRO_SOURCE");
  if (source == nullptr) source = VANTRO_TEST_SOURCE_DIR;
  const std::string samples = std::string(source) + "/samples/scripts/";
  MarkHits({0, 1, 3});

  ASSERT_EQ(RunScript((samples + "list.rpt").c_str(), nullptr), 1);
  EXPECT_EQ(LastScriptError(), kScriptSuccessful);
  EXPECT_EQ(ScriptedClipboardText(),
            "Marked files\n\nA             File number 0\nB             File number 1\n"
            "F003.ZIP      File number 3\n");

  // Over 60 hits the listing breaks after 55 records, and the second page repeats the heading.
  MarkFirst(60);
  const std::string paged = folder_ + "/paged.txt";
  QueueFileDialogAnswer(paged.c_str());
  SetNextRunStartTime(MarchFirst1994());
  ASSERT_EQ(RunScript((samples + "paged.rpt").c_str(), nullptr), 1);
  EXPECT_EQ(LastScriptError(), kScriptSuccessful);
  const std::string heading =
      "Vantro file listing                               Tue Mar 01 09:15:00 1994\r\n"
      "Directory            Name            Size Date    Description\r\n";
  const std::string listing = ReadWholeFile(paged);
  EXPECT_TRUE(listing.starts_with(heading +
                                  "WIN3\\UTIL            A                    940301  File number 0\r\n"
                                  "GAMES                B               1234 940301  File number 1\r\n"
                                  "WIN3\\UTIL            C               1234 940301  File number 2\r\n"))
      << listing;
  EXPECT_NE(listing.find("File number 54\r\n\r\n- Page 1 -\r\n" + heading + "GAMES                F055.ZIP"),
            std::string::npos)
      << listing;
  EXPECT_TRUE(listing.ends_with("File number 59\r\n\r\n- Page 2 -\r\n")) << listing;
  MarkHits({0, 1, 3});

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  ASSERT_EQ(RunScript((samples + "export.rpt").c_str(), nullptr), 1);
  std::filesystem::current_path(before);
  EXPECT_EQ(LastScriptError(), kScriptSuccessful);
  EXPECT_EQ(ReadWholeFile(folder_ + "/vantro-export.txt"),
            "C:  WIN3.UTIL           A           1.0       W940301File number 0\r\n"
            "C:  GAMES>              B           1.0   1234W940301File number 1\r\n"
            "C:  GAMES>              F003.ZIP    1.0       W940301File number 3\r\n");
}

}  // namespace
