// The report script interpreter: runs a script file line by line inside the small "SCRIPT"
// progress dialog, writes the expanded templates to its output device (a text file, a file the
// user picks in the Save dialog, or the clipboard), breaks the output into pages, and keeps the
// outcome of the run for the result message. Template expansion itself lives in template.cpp;
// filling the selection list and choosing the script are the main window's business.
#include "report/report.h"

#include "catalog/catalog.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "program/file_dialog.h"
#include "program/program_state.h"
#include "resources/ids.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The result message of each error code, in code order.
constexpr const char* kScriptErrorMessages[] = {
    "script succesful",
    "unknown command",
    "cannot open file",
    "file not open",
    "cannot open script file",
    "header section after body",
    "only one record section allowed",
    "footer has to be declared before record",
    "Aborted by user",
    "device was not closed",
    "cannot write file",
    "output file is the catalog or the script",
};
static_assert(PLATFORM_COUNT_OF(kScriptErrorMessages) == kScriptErrorCount, "one message per error code");

constexpr int kScriptLineSize = 500;
constexpr int kStoredHeaderSize = 1024;
constexpr int kStoredFooterSize = 300;
constexpr DWORD kClipboardBlockSize = 30000;
constexpr int kResultTextSize = 100;
constexpr char kEndOfFileMark = 26;  // Ctrl-Z

enum Command : int { kTitle = 0, kDevice, kHeader, kRecord, kFooter, kClose, kPage };
constexpr const char* kCommandNames[] = {"title", "device", "header", "record", "footer", "close", "page"};
static_assert(PLATFORM_COUNT_OF(kCommandNames) == kPage + 1, "one name for each command, in order");

enum class Device { kNone, kFile, kClipboard };

// The run state. Every run sets it anew; it keeps its last values afterwards so that the result
// message (and the batch program) can read the outcome.
// The desktop's form: the Save dialog asks, the clipboard takes the text.
class DialogAndClipboard : public ReportObserver {
 public:
  void AskOutputFile(const char* types, char* path) override {
    FileDialog(nullptr, types, path, kSaveOutputDialog);
  }
  BOOL TakeClipboardText(HWND dialog, HGLOBAL block) override {
    bool handed = false;
    if (OpenClipboard(dialog)) {
      EmptyClipboard();
      handed = SetClipboardData(CF_OEMTEXT, block) != FALSE;
      CloseClipboard();
    }
    return handed ? TRUE : FALSE;
  }
};

struct RunState {
  ReportObserver* observer = nullptr;  // null: the interpreter's steps run on their own
  DWORD recordPosition = 0;
  short lineCounter = -1;  // no line read yet
  int errorCode = kScriptSuccessful;
  short pageLength = 0;
  short pageNumber = 1;
  signed char linesOnPage = 0;
  WORD footerLineCount = 0;
  bool recordSectionSeen = false;
  bool deviceClosed = true;
  Device device = Device::kNone;
  TextStream* outputFile = nullptr;
  HGLOBAL clipboardBlock = 0;
  char* clipboardText = nullptr;
  WORD fillLength = 0;
  bool clipboardFull = false;
  char storedHeader[kStoredHeaderSize] = "";
  char storedFooter[kStoredFooterSize] = "";
  std::time_t runStart = 0;
  TextStream* scriptFile = nullptr;
  bool scriptEnded = false;  // a Ctrl-Z was met: nothing more is read
  bool writeFailed = false;  // the output file refused a write: nothing more goes to it
  char scriptPath[kPathSize] = "";
  char faultPath[kPathSize] = "";  // the file the outcome is about
  int faultError = 0;
};

RunState g_run{};

// The observer of the run; the steps run without one (the script dialog's own start, a test)
// ask the Save dialog and fill the clipboard.
ReportObserver& Observer() {
  static DialogAndClipboard desktop;
  return g_run.observer != nullptr ? *g_run.observer : desktop;
}
short g_reportRunning = 0;
std::time_t g_nextRunStart = 0;
char g_expanded[kExpansionSize];

ExpansionContext CurrentContext() {
  return ExpansionContext{g_run.recordPosition, g_run.pageNumber, g_run.runStart};
}

bool SameWord(const char* word, const char* name) {
  for (; *word != '\0' && *name != '\0'; ++word, ++name) {
    if (AsciiLower(*word) != *name) return false;
  }
  return *word == '\0' && *name == '\0';
}

int CountLineFeeds(const char* text) {
  int count = 0;
  for (; *text != '\0'; ++text) count += *text == '\n';
  return count;
}

void FreeClipboardBlock() {
  if (g_run.clipboardBlock != 0) {
    GlobalUnlock(g_run.clipboardBlock);
    GlobalFree(g_run.clipboardBlock);
  }
  g_run.clipboardBlock = 0;
  g_run.clipboardText = nullptr;
  g_run.fillLength = 0;
}

void NoteFileFault(const char* path, int error) {
  CopyCut(path != nullptr ? path : "", g_run.faultPath, int(sizeof g_run.faultPath));
  g_run.faultError = error;
}

// Whether an existing file is a program library or program (it starts with the ELF signature).
bool IsProgramLibrary(const char* path) {
  // Only a file on disk is looked into: opening a pipe to read it would wait for a writer.
  if (path == nullptr || path[0] == '\0' || FileSizeOf(path) < 4) return false;
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const HFILE file = OpenFile(path, OF_READ | OF_SHARE_DENY_NONE);
  if (file < 0) return false;
  char magic[4] = {};
  const bool elf = ReadFile(file, magic, sizeof magic) == long(sizeof magic) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
  CloseFile(file);
  return elf;
}

// A write to the output file that failed: the run stops with "cannot write file", and nothing more
// is written to that file.
void OutputWriteFailed(int error) {
  g_run.writeFailed = true;
  g_run.errorCode = kCannotWriteFile;
  g_run.faultError = error != 0 ? error : EIO;
}

// Flushes and closes the output file; false when its text did not all reach the file.
bool CloseOutputFile() {
  bool whole = true;
  if (g_run.outputFile != nullptr) {
    errno = 0;
    whole = FlushTextStream(g_run.outputFile) != FALSE;
    int error = errno;
    if (CloseTextStream(g_run.outputFile) != 0 && whole) {
      whole = false;
      error = errno;
    }
    if (!whole && !g_run.writeFailed) OutputWriteFailed(error);
  }
  g_run.outputFile = nullptr;
  return whole && !g_run.writeFailed;
}

// Drops the current device without writing its footer: a file is flushed and closed so that no
// written text is lost, a clipboard block is freed and its text discarded.
void AbandonDevice() {
  CloseOutputFile();
  FreeClipboardBlock();
  g_run.device = Device::kNone;
}

// Hands the finished clipboard text over. When the clipboard cannot be had, the block stays ours
// and is freed, so it is not lost.
void HandOverClipboard(HWND dialog) {
  g_run.clipboardText[g_run.fillLength] = '\0';
  GlobalUnlock(g_run.clipboardBlock);
  if (!Observer().TakeClipboardText(dialog, g_run.clipboardBlock)) GlobalFree(g_run.clipboardBlock);
  g_run.clipboardBlock = 0;
  g_run.clipboardText = nullptr;
  g_run.fillLength = 0;
}

}  // namespace

// Writes expanded text to the device and returns the number of line feeds in it. The clipboard
// block holds 29999 characters and the NUL: text past that is not stored and marks the device
// full, which stops the run with "cannot open file" at the line being run.
int EmitText(const char* text) {
  int lineFeeds = CountLineFeeds(text);
  size_t length = std::strlen(text);
  if (g_run.device == Device::kFile) {
    errno = 0;
    if (!g_run.writeFailed && WriteText(g_run.outputFile, text, long(length)) < 0) OutputWriteFailed(errno);
  } else if (g_run.device == Device::kClipboard && !g_run.clipboardFull) {
    size_t room = kClipboardBlockSize - 1 - g_run.fillLength;
    if (length > room) {
      length = room;
      g_run.clipboardFull = true;
      g_run.errorCode = kCannotOpenFile;
    }
    std::memcpy(g_run.clipboardText + g_run.fillLength, text, length);
    g_run.fillLength = WORD(g_run.fillLength + length);
  }
  PumpIfPending();
  return lineFeeds;
}

// Writes one template and breaks the page when it is full. 1: written; 0: no device (error 3), or
// the clipboard text ran full.
int EmitTemplateLine(const char* templateText) {
  ExpandTemplate(templateText, g_expanded, CurrentContext());
  if (g_run.device == Device::kNone) {
    g_run.errorCode = kFileNotOpen;
    return 0;
  }
  g_run.linesOnPage = static_cast<signed char>(g_run.linesOnPage + EmitText(g_expanded));

  short threshold = static_cast<short>(g_run.pageLength - g_run.footerLineCount - 1);
  if (g_run.pageLength != 0 && g_run.linesOnPage >= threshold) {
    ExpandTemplate(g_run.storedFooter, g_expanded, CurrentContext());
    EmitText(g_expanded);
    g_run.linesOnPage = 0;
    g_run.pageNumber = static_cast<short>(g_run.pageNumber + 1);
    ExpandTemplate(g_run.storedHeader, g_expanded, CurrentContext());
    g_run.linesOnPage = static_cast<signed char>(g_run.linesOnPage + EmitText(g_expanded));
  }
  return g_run.clipboardFull || g_run.writeFailed ? 0 : 1;
}

namespace {

// The argument after the one space that ended the command word. A command word at the very end
// of the line has none; such a command takes an empty template (or page length 0).
const char* RestOfLine(char* wordEnd, bool lineEndsAtWord) {
  return lineEndsAtWord ? "" : wordEnd + 1;
}

int DoDevice(const char* argument) {
  // A new device while one is open: the earlier one is dropped as `close` would, but without its
  // footer, so the earlier file keeps what was written and no block is left behind.
  if (g_run.device != Device::kNone) {
    AbandonDevice();
    if (g_run.writeFailed) return 0;
  }
  g_run.deviceClosed = false;
  NoteFileFault("", 0);

  while (*argument == ' ') ++argument;
  char word[kScriptLineSize];
  int length = 0;
  while (argument[length] != '\0' && argument[length] != ' ') {
    word[length] = argument[length];
    ++length;
  }
  word[length] = '\0';

  char outputPath[kPathSize];
  const char* path = word;
  if (SameWord(word, "ask")) {
    const char* filter = argument[length] == ' ' ? argument + length + 1 : nullptr;
    Observer().AskOutputFile(filter, outputPath);
    path = outputPath;
  } else if (SameWord(word, "clipboard")) {
    g_run.clipboardBlock = GlobalAlloc(GMEM_MOVEABLE, kClipboardBlockSize);
    g_run.clipboardText = static_cast<char*>(GlobalLock(g_run.clipboardBlock));
    if (g_run.clipboardText == nullptr) {
      if (g_run.clipboardBlock != 0) GlobalFree(g_run.clipboardBlock);
      g_run.clipboardBlock = 0;
      g_run.errorCode = kCannotOpenFile;
      return 0;
    }
    g_run.device = Device::kClipboard;
    g_run.fillLength = 0;
    g_run.clipboardFull = false;
    return 1;
  }

  // A report never writes over what it reads: the script it runs, or the catalog of its hits
  // with the directory list beside it that the main window reads; nor over what the program runs
  // on: the INI file in use (which names the filter libraries) and any program library (a filter
  // plug-in or the platform's own, told by its ELF signature).
  char directoryList[kPathSize] = "";
  if (g_currentCatalog[0] != '\0')
    DirectoryListPath(g_currentCatalog, directoryList, int(sizeof directoryList));
  // SameFile finds nothing the same where either name is empty.
  if (SameFile(path, g_run.scriptPath) || SameFile(path, g_currentCatalog) || SameFile(path, directoryList) ||
      SameFile(path, g_iniPath) || IsProgramLibrary(path)) {
    NoteFileFault(path, 0);
    g_run.errorCode = kOutputIsInput;
    return 0;
  }
  // `device` with no word has no file to open: "cannot open file", like an empty Save dialog.
  errno = 0;
  g_run.outputFile = path[0] != '\0' ? OpenTextStream(path, "w") : nullptr;
  if (g_run.outputFile == nullptr) {
    NoteFileFault(path, path[0] != '\0' ? errno : 0);
    g_run.errorCode = kCannotOpenFile;
    return 0;
  }
  NoteFileFault(path, 0);  // kept for a write that fails later
  g_run.device = Device::kFile;
  return 1;
}

int DoHeader(const char* argument) {
  if (g_run.recordSectionSeen) {
    g_run.errorCode = kHeaderAfterBody;
    return 0;
  }
  if (!EmitTemplateLine(argument)) return 0;
  size_t stored = std::strlen(g_run.storedHeader);
  if (stored + std::strlen(argument) < size_t(kStoredHeaderSize)) std::strcat(g_run.storedHeader, argument);
  return 1;
}

int DoRecord(const char* argument) {
  if (g_run.recordSectionSeen) {
    g_run.errorCode = kOnlyOneRecordSection;
    return 0;
  }
  g_run.recordSectionSeen = true;
  // Cancel is not looked at here: a record section under way is always finished.
  const ReportRecords* records = CurrentReportRecords();
  const long count = records != nullptr ? records->Count() : g_markedCount;
  for (long i = 0; i < count; ++i) {
    if (!EmitTemplateLine(argument)) return 0;
    ++g_run.recordPosition;
  }
  return 1;
}

int DoFooter(const char* argument) {
  if (g_run.recordSectionSeen) {
    g_run.errorCode = kFooterBeforeRecord;
    return 0;
  }
  size_t stored = std::strlen(g_run.storedFooter);
  if (stored + std::strlen(argument) < size_t(kStoredFooterSize)) std::strcat(g_run.storedFooter, argument);
  ExpandTemplate(g_run.storedFooter, g_expanded, CurrentContext());
  g_run.footerLineCount = WORD(CountLineFeeds(g_expanded));
  return 1;
}

int DoClose(HWND dialog) {
  g_run.deviceClosed = true;
  EmitTemplateLine(g_run.storedFooter);  // with no device, error 3 stays set and the script goes on
  if (g_run.device == Device::kClipboard) {
    if (g_run.clipboardFull) {
      // A cut report is not handed over as if it were whole.
      AbandonDevice();
      return 0;
    }
    HandOverClipboard(dialog);
  } else if (g_run.device == Device::kFile) {
    if (!CloseOutputFile()) {
      g_run.device = Device::kNone;
      return 0;
    }
  }
  g_run.device = Device::kNone;
  return 1;
}

int DoPage(const char* argument) {
  g_run.pageLength = static_cast<short>(std::strtol(argument, nullptr, 10));
  return 1;
}

}  // namespace

// Interprets the next script line. 1: go on; 0: stop (end of file, an error, or Cancel).
int InterpretScriptLine(TextStream* script, HWND dialog) {
  if (!g_reportRunning) return 0;
  if (g_run.lineCounter < 0) g_run.lineCounter = 0;
  g_run.lineCounter = static_cast<short>(g_run.lineCounter + 1);

  char line[kScriptLineSize];
  if (g_run.scriptEnded) return 0;
  const bool got = ReadTextLine(script, line, kScriptLineSize) != nullptr;
  // A script that could not be read on has not ended: what follows was never seen, so nothing of
  // the line the error cut short runs and the script fails with the cause.
  if (const int readError = TextStreamError(script)) {
    NoteFileFault(g_run.scriptPath, readError);
    g_run.errorCode = kCannotOpenScriptFile;
    return 0;
  }
  if (!got) return 0;
  // A Ctrl-Z ends the script file: what stands before it on its line is still a line.
  if (char* mark = std::strchr(line, kEndOfFileMark)) {
    *mark = '\0';
    g_run.scriptEnded = true;
    if (mark == line) return 0;
  }
  // Lines that write nothing let the dialog's Cancel through here (those that write do so after
  // each template), so that a script of endless empty lines, such as a device that yields only
  // zero bytes, can be stopped. A `device` line is the one exception: it opens its file and hands
  // over to the next line, so the first template written is still where a Cancel pressed at the
  // start is noticed, and a record section under way is always finished.
  if (line[0] == ';') {
    PumpIfPending();
    return 1;
  }
  size_t length = std::strlen(line);
  if (length > 0) line[length - 1] = '\0';

  char* word = line;
  while (*word == ' ') ++word;
  if (*word == '\0') {
    PumpIfPending();
    return 1;
  }
  char* wordEnd = word;
  while (*wordEnd != '\0' && *wordEnd != ' ') ++wordEnd;
  bool lineEndsAtWord = *wordEnd == '\0';
  *wordEnd = '\0';

  int command = -1;
  for (int n = 0; n < PLATFORM_COUNT_OF(kCommandNames); ++n) {
    if (SameWord(word, kCommandNames[n])) {
      command = n;
      break;
    }
  }
  const char* argument = RestOfLine(wordEnd, lineEndsAtWord);
  if (command == kTitle || command == kFooter || command == kPage) PumpIfPending();
  switch (command) {
    case kTitle:
      return 1;
    case kDevice:
      return DoDevice(argument);
    case kHeader:
      return DoHeader(argument);
    case kRecord:
      return DoRecord(argument);
    case kFooter:
      return DoFooter(argument);
    case kClose:
      return DoClose(dialog);
    case kPage:
      return DoPage(argument);
    default:
      g_run.errorCode = kUnknownCommand;
      return 0;
  }
}

namespace {

void InterpretWholeScript(HWND dialog) {
  g_reportRunning = 1;
  while (InterpretScriptLine(g_run.scriptFile, dialog)) {
  }
  g_reportRunning = 0;
}

BOOL OnInitDialog(HWND dialog) {
  // Interpretation starts once the dialog is on screen.
  PostMessage(dialog, WM_COMMAND, ProgressIds::kCmdStart, 0);
  return TRUE;
}

BOOL OnCommand(HWND dialog, int id) {
  switch (id) {
    case ProgressIds::kCmdStart:
      InterpretWholeScript(dialog);
      EndDialog(dialog, 1);
      break;
    case ProgressIds::kCmdCancel:
      g_run.errorCode = kAbortedByUser;
      g_reportRunning = 0;
      break;
    default:
      break;
  }
  return TRUE;
}

BOOL OnDestroy() {
  g_reportRunning = 0;
  return TRUE;
}

}  // namespace

BOOL SCRIPTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_DESTROY:
      return OnDestroy();
    default:
      return FALSE;
  }
}

int RunScript(const char* path, HWND owner) {
  DialogAndClipboard desktop;
  return RunScript(path, owner, desktop);
}

int RunScript(const char* path, HWND owner, ReportObserver& observer) {
  g_run = RunState{};
  g_run.observer = &observer;
  CopyCut(path != nullptr ? path : "", g_run.scriptPath, int(sizeof g_run.scriptPath));
  g_reportRunning = 1;

  g_run.runStart = g_nextRunStart != 0 ? g_nextRunStart : std::time(nullptr);
  g_nextRunStart = 0;

  errno = 0;
  g_run.scriptFile = OpenTextStream(path, "r");
  if (g_run.scriptFile == nullptr) {
    NoteFileFault(path, errno);
    g_run.errorCode = kCannotOpenScriptFile;
    g_reportRunning = 0;
    g_run.observer = nullptr;
    return 0;
  }

  HINSTANCE instance = g_hInstance != nullptr ? g_hInstance : GetProgramInstance();
  if (DialogBoxParam(instance, "SCRIPT", owner, SCRIPTPROC, 0) == -1) {
    // Without the dialog's template the script still runs, only without its Cancel button, so
    // the result message tells what the script did rather than a success it never had.
    InterpretWholeScript(nullptr);
  }

  if (!g_run.deviceClosed && g_run.errorCode == kScriptSuccessful) g_run.errorCode = kDeviceNotClosed;
  // An unclosed device: a clipboard text is discarded; a file keeps what was written.
  AbandonDevice();

  CloseTextStream(g_run.scriptFile);
  g_run.scriptFile = nullptr;
  g_reportRunning = 0;
  g_run.observer = nullptr;
  return 1;
}

int LastScriptError() {
  return g_run.errorCode;
}
#ifdef VANTRO_TEST_SEAM
int LastScriptLine() {
  return g_run.lineCounter;
}
#endif
const char* LastScriptFile() {
  const int code = g_run.errorCode;
  const bool aboutAFile = code == kCannotOpenFile || code == kCannotOpenScriptFile ||
                          code == kCannotWriteFile || code == kOutputIsInput;
  return aboutAFile ? g_run.faultPath : "";
}
int LastScriptFileError() {
  return LastScriptFile()[0] != '\0' ? g_run.faultError : 0;
}

void FormatScriptResult(char* text, int size) {
  if (size <= 0) return;
  int code = g_run.errorCode;
  const char* message =
      (code >= 0 && code < PLATFORM_COUNT_OF(kScriptErrorMessages)) ? kScriptErrorMessages[code] : "";
  if (code == kScriptSuccessful)
    CopyCut(message, text, size);
  else if (g_run.lineCounter < 0)
    std::snprintf(text, size_t(size), "Error in script: %s", message);
  else
    std::snprintf(text, size_t(size), "Error in script: %s at line %d", message, int(g_run.lineCounter));
}

int ShowScriptResult(HWND owner) {
  char text[kResultTextSize];
  FormatScriptResult(text, kResultTextSize);
  if (g_run.errorCode == kScriptSuccessful) {
    MessageBox(owner, text, "Script", MB_OK);
    return kScriptSuccessful;
  }
  MessageBox(owner, text, "Script", MB_OK | MB_ICONSTOP);
  return g_run.errorCode;
}

void SetNextRunStartTime(std::time_t when) {
  g_nextRunStart = when;
}
