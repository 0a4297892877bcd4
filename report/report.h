// Report scripts: template expansion and the script interpreter with its devices (a file, a file
// chosen in the Save dialog, the clipboard), paging and the outcome message. Reads the marked
// hits from the results buffer through the selection list; never changes the catalog.
#pragma once

#include "platform/types.h"

#include <ctime>

constexpr int kMaxMarked = 500;
constexpr int kExpansionSize = 1024;  // output buffer of one expansion, NUL included
constexpr int kValueSize = 256;

// The selection list: results-list positions of the marked entries, ascending, and their count.
extern WORD g_selectionList[kMaxMarked];
extern int g_markedCount;

// The records a run goes over when they are not the marked entries of the results list: the
// batch program hands over this way more hits than the results list holds. While one is set, the
// record section runs once per record of it and the field placeholders read from it.
class ReportRecords {
 public:
  virtual ~ReportRecords() = default;
  virtual long Count() const = 0;
  // Field `field` (FIELD_DRIVE ... FIELD_DESCRIPT) of record `position` (from 0) into value
  // (kValueSize bytes), stopping before a 0x00 byte; false (value empty) when it cannot be read.
  virtual bool Field(long position, int field, char* value) const = 0;
};
// null: the selection list over the results buffer again.
void SetReportRecords(const ReportRecords* records);
const ReportRecords* CurrentReportRecords();

struct ExpansionContext {
  DWORD recordPosition;  // index into the selection list (its low 16 bits are used), or into
                         // the ReportRecords set
  short pageNumber;
  std::time_t runStart;
};

constexpr int kPlaceholderDescriptionCut = 14;  // the nameless %dNN
// Expands one template into out (kExpansionSize bytes, at most 1023 characters).
void ExpandTemplate(const char* templateText, char* out, const ExpansionContext& context);
// The value of placeholder `number` (0 to 13, or kPlaceholderDescriptionCut with cutLength) in
// value (kValueSize bytes); returns its length.
int PlaceholderValue(const ExpansionContext& context, int number, int cutLength, char* value);

// Error codes of a run.
enum ScriptError : int {
  kScriptSuccessful = 0,
  kUnknownCommand = 1,
  kCannotOpenFile = 2,
  kFileNotOpen = 3,
  kCannotOpenScriptFile = 4,
  kHeaderAfterBody = 5,
  kOnlyOneRecordSection = 6,
  kFooterBeforeRecord = 7,
  kAbortedByUser = 8,
  kDeviceNotClosed = 9,
  kCannotWriteFile = 10,  // the output file could not be written to its end (a full disk)
  kOutputIsInput = 11,    // the output file named is the catalog reported on or the script
  kScriptErrorCount       // not a code: how many there are
};

// The output file of a `device` is never the script being run nor the current catalog (the one
// the hits come from): such a device stops the run with kOutputIsInput before anything is opened.
// Whoever runs a script answers the one question it asks and takes the text of a clipboard
// report: the desktop with the Save dialog and the clipboard (the form RunScript(path, owner)
// uses), the batch program from its --out answers and onto standard output.
class ReportObserver {
 public:
  virtual ~ReportObserver() = default;
  // "device ask [types]": the output file's full path in path (kPathSize bytes), or path empty
  // when none was chosen. types is the line's file types text, or null.
  virtual void AskOutputFile(const char* types, char* path) = 0;
  // A clipboard report closed whole: the block holds its 8-bit text, NUL-terminated. TRUE when
  // the observer kept the block; otherwise the interpreter frees it.
  virtual BOOL TakeClipboardText(HWND dialog, HGLOBAL block) = 0;
};

// Runs a script over the marked hits; 1 when it was run (whatever its outcome), 0 when the script
// file cannot be opened. The outcome is kept for ShowScriptResult.
int RunScript(const char* path, HWND owner, ReportObserver& observer);
// The same with the Save Output File As dialog and the clipboard.
int RunScript(const char* path, HWND owner);
// Shows "script succesful" or "Error in script: ..." and returns the error code.
int ShowScriptResult(HWND owner);
// The outcome of the last run, for the batch program: error code, line counter (for the tests),
// and the message ShowScriptResult shows.
int LastScriptError();
#ifdef VANTRO_TEST_SEAM
int LastScriptLine();
#endif
// The file the outcome is about (the script, or the output file of the failing device; empty for
// other outcomes) and the system's error number (0: none known), for the batch program's message.
const char* LastScriptFile();
int LastScriptFileError();
void FormatScriptResult(char* text, int size);
// The run start time that `rdate` shows for the next run (the batch program's --time); 0: now.
void SetNextRunStartTime(std::time_t when);

BOOL SCRIPTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The interpreter's steps, run by the script dialog's start command.
struct TextStream;
// Interprets the next script line: 1 to go on, 0 to stop (end of file, an error, or Cancel).
int InterpretScriptLine(TextStream* script, HWND dialog);
// Expands and writes one template, breaking the page when it is full: 1 written, 0 not (no
// device: error 3; the clipboard text ran full: error 2).
int EmitTemplateLine(const char* templateText);
// Writes expanded text to the device, runs the message pump once; returns its line feeds.
int EmitText(const char* text);
