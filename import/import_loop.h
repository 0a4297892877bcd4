// The import loop: turns the records a loaded filter delivers into catalog records, into a new
// catalog or appended to an existing one, writes the directory list beside it, and tells an
// observer how far it is, its messages and its record prompt: the desktop's import dialog and the
// batch program run it alike.
#pragma once

#include "platform/types.h"
#include "program/program_state.h"

extern short g_importRunning;  // set while a loop runs; the import dialog's Cancel clears it
extern short g_importMode;     // 0 new catalog, 1 append
extern char g_indexPath[kPathSize];
extern char g_importCatalogPath[kPathSize];
// Whether a run makes (or extends) the index beside the catalog; true unless the user asked for
// none, and then an index left beside a catalog the run changed is removed.
extern bool g_importMakesIndex;

// How a loop ended, for callers that care (the desktop ignores it).
enum class ImportOutcome {
  kCompleted,        // the filter reported the end of the index
  kCancelled,        // the running flag was cleared
  kAbortedAtRecord,  // Cancel at the record prompt
  kCatalogFailed,    // the catalog could not be created or opened
  kIndexFailed,      // the index file could not be opened
  kFilesClash,       // listing, catalog and directory list are not three different files
  kWriteFailed,      // the catalog could not be written (a full disk, an I/O error)
  kListingFailed,    // the listing could not be read on, or the filter ended before its end
};
struct ImportResult {
  ImportOutcome outcome;
  DWORD delivered;            // records the filter delivered, rejected ones included
  DWORD appended;             // records appended in this run and counted in the catalog
  DWORD rejected;             // records refused (the record prompt)
  BOOL countWritten;          // the final record count and close succeeded
  BOOL directoryListWritten;  // the directory list was opened, written and closed whole
  BOOL oldCatalogKept;        // a new catalog was to replace an old one, which the failed run kept
};

// What one of the loop's messages is about, for a caller that tells more than its text does (the
// batch program adds the path and the cause): the file as the user named it (empty: none), the
// system's error number (0: not known), whether the text already names the cause after its first
// line, and whether it is about a catalog that opened but is none this program can read.
struct ImportFault {
  char path[kPathSize];
  int error;
  BOOL causeInText;
  BOOL notACatalog;
};

// Whoever runs the loop hears from it here: how far it is, its messages, and the one question it
// asks. The desktop's progress dialogs show it in their bar, counter and message boxes (the
// window form below); the batch program on the terminal.
class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // The window that owns the filter's own message boxes while it reads.
  virtual HWND FilterOwner() = 0;
  // The listing is open; size is what the filter gave for it (0: not known).
  virtual void ListingOpened(long size) = 0;
  // Every few records: the filter's position in the listing and, when counted, the records
  // imported so far (not counted while the records come refused). Waiting messages are handled
  // and the running flag looked at right after.
  virtual void Progress(long position, DWORD imported, BOOL counted) = 0;
  // One of the loop's messages, and what it is about.
  virtual void Tell(const char* text, const ImportFault& fault) = 0;
  // A record the catalog refused: TRUE to leave it out and go on, FALSE to end the import.
  virtual BOOL SkipRefusedRecord(const char* prompt, const char* caption) = 0;
};

// Both report every outcome themselves, to the observer.
ImportResult ImportToNewCatalog(ImportObserver& observer);
ImportResult AppendToCatalog(ImportObserver& observer);
// The same for a progress dialog's counter text and bar: the range and position as bar commands
// (program/progress_bar.h), "N records imported" in the counter, messages and the record prompt
// in message boxes owned by the bar window, which also owns the filter's.
ImportResult ImportToNewCatalog(HWND counterText, HWND progressBar);
ImportResult AppendToCatalog(HWND counterText, HWND progressBar);

// The result of the loop that ran last (the desktop's dialog runs it and ends).
const ImportResult& LastImportResult();
// Whether a run ended as the user wanted: read to its end, or stopped by the user, with the
// catalog's count and the directory list written whole.
BOOL ImportSucceeded(const ImportResult& result);

// The loop's message when the listing cannot be opened; the batch program says the same when it
// finds the listing missing before the loop runs.
constexpr const char* kIndexNotOpened = "Cannot open input file.";

// True for the texts of the loop's own message boxes, so that a caller can tell them from a
// message the filter showed (a filter reports a fault in its listing in a box of its own).
BOOL IsImportLoopMessage(const char* text);

// What the loop's latest message was about.
const ImportFault& LastImportFault();
