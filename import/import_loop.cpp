// The import loop: pulls catalog record strings from the loaded filter one at a time, appends
// each to a new or an existing catalog, writes every change of directory to the directory list,
// and every 25 records tells its observer how far it is and lets the message pump run so that
// Cancel and Minimize work. It owns the import flags and paths; choosing the
// filter and the files, and the dialog around the loop, belong to the import command.
//
// No run may cost the user a file: the listing, the catalog and its directory list must be three
// different files; the listing is opened before anything is written; a new catalog (and its
// directory list) that replaces an old one is written beside it under a temporary name and put in
// its place only when the run ends well (read to its end, or stopped by the user), else removed;
// records go to the catalog in blocks whose count is committed as each block reaches the file,
// the directory list reaching its file before each count; and a write that fails ends the run.
#include "import/import_loop.h"

#include "catalog/catalog.h"
#include "filters/common/filter_record.h"
#include "import/filter_host.h"
#include "index/trigram_index.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "program/progress_bar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

short g_importRunning = 0;
short g_importMode = 0;
char g_indexPath[kPathSize];
char g_importCatalogPath[kPathSize];
bool g_importMakesIndex = true;

namespace {

// The filters' record format and the catalog's schema are written down apart (neither layer sees
// the other); a record string a filter hands over is a catalog record as it stands, so here they
// must agree field by field.
constexpr bool RecordFormatIsTheSchema() {
  if (kRecordFieldWidths.size() != std::size_t(kCatalogFieldCount)) return false;
  for (int field = 0; field < kCatalogFieldCount; ++field)
    if (kRecordFieldWidths[std::size_t(field)] != std::size_t(kCatalogFieldLengths[field])) return false;
  return FILTER_RECORD_LENGTH == kCatalogRecordLength;
}
static_assert(RecordFormatIsTheSchema(), "the filters' record format is the catalog's schema");

constexpr DWORD kProgressStep = 25;  // records between two progress updates

struct LoopForm {
  BOOL append;
  const char* catalogFailure;
  const char* promptCaption;
  const char* directoryListMode;
};

constexpr const char* kRecordPromptStart = "Error in Record ";
constexpr const char* kDirectoryListStart = "The directory list (";
constexpr const char* kFolderNotWritable = "The database file's folder (";
constexpr const char* kCountMessage = "The record count of the database could not be written.";
constexpr const char* kIndexNotRead = "Cannot read input file.";
constexpr const char* kIndexNotEnded = "The input file was not read to its end.";
constexpr const char* kCatalogNotWritten = "Cannot write database file.";
constexpr const char* kListingIsCatalog = "The input file cannot be the database file.";
constexpr const char* kListingIsDirectoryList =
    "The input file cannot be the directory list of the database.";
constexpr const char* kCatalogIsDirectoryList = "The database file cannot be its own directory list.";

constexpr LoopForm kNewCatalog{FALSE, "Cannot create new database file.", "Index Import", "w"};
constexpr LoopForm kAppend{TRUE, "Cannot open database file.", "Import", "a"};

ImportFault g_fault = {};

// The directory of one record, or fewer bytes when a record of a foreign catalog's length ends
// before the field does (such a record passed the length check, so its string is that long).
int DirectoryOf(const char* record, const char** start) {
  return RecordDirectory(record, FILTER_RECORD_BUFFER, start);
}

// A message of the loop to its observer, with what it is about kept for LastImportFault.
void Tell(ImportObserver* observer, const char* text, const char* path, int error, BOOL causeInText = FALSE,
          BOOL notACatalog = FALSE) {
  CopyCut(path != nullptr ? path : "", g_fault.path, int(sizeof g_fault.path));
  g_fault.error = error;
  g_fault.causeInText = causeInText;
  g_fault.notACatalog = notACatalog;
  observer->Tell(text, g_fault);
}

// The desktop's form: the progress dialog's bar and counter text, and message boxes.
class ProgressWindows : public ImportObserver {
 public:
  ProgressWindows(HWND counterText, HWND bar) : counter_(counterText), bar_(bar) {}
  HWND FilterOwner() override { return bar_; }
  void ListingOpened(long size) override { SendMessage(bar_, WM_COMMAND, kBarSetRange, LPARAM(size)); }
  void Progress(long position, DWORD imported, BOOL counted) override {
    SendMessage(bar_, WM_COMMAND, kBarSetPosition, LPARAM(position));
    if (!counted) return;
    char counter[48];
    std::snprintf(counter, sizeof counter, "%lu records imported", static_cast<unsigned long>(imported));
    SetWindowText(counter_, counter);
  }
  void Tell(const char* text, const ImportFault&) override { MessageBox(bar_, text, "Vantro", MB_OK); }
  BOOL SkipRefusedRecord(const char* prompt, const char* caption) override {
    return MessageBox(bar_, prompt, caption, MB_OKCANCEL) != IDCANCEL;
  }

 private:
  HWND counter_;
  HWND bar_;
};

// One file the run writes, and how. A new file that would replace an existing one is written
// beside it under a temporary name (platform/files.h) and put in its place when the run has ended
// well, so the old file stays whole until then and stays byte for byte after a run that failed. A
// file that does not exist yet is made exclusively in place, so a run that is killed leaves its
// counted records where an append finds them; something other than a file on disk (a device, a
// link to one) is written in place as it is.
enum class Way { kInPlace, kMadeAnew, kReplacing };
struct Output {
  char path[kPathSize];
  Way way;
  bool made;  // kMadeAnew: this run made the file
  FileReplacement replacement;
};

void PlanOutput(const char* path, bool replace, Output* out) {
  CopyCut(path, out->path, int(sizeof out->path));
  out->made = false;
  out->replacement.descriptor = -1;
  out->replacement.temporary[0] = '\0';
  struct stat info {};
  if (stat(path, &info) != 0) {
    // Nothing there, or a link to nothing (which O_EXCL then refuses to follow).
    out->way = replace ? Way::kMadeAnew : Way::kInPlace;
  } else if (S_ISREG(info.st_mode) && replace) {
    out->way = Way::kReplacing;
  } else {
    out->way = Way::kInPlace;
  }
}

// Drops a new file that is not to be kept: a replacement goes, the old file stays; a file this run
// made is removed.
void DiscardOutput(Output& out) {
  if (out.way == Way::kReplacing) DiscardReplacement(&out.replacement);
  if (out.way == Way::kMadeAnew && out.made) unlink(out.path);
  out.made = false;
}

// Puts a finished replacement in place. 0 when done (or nothing to do), else the error number;
// a replacement that cannot be put in place is removed, the old file stays.
int FinishOutput(Output& out) {
  if (out.way != Way::kReplacing) return 0;
  return CommitReplacement(&out.replacement);
}

struct Run {
  const LoopForm* form;
  ImportObserver* observer;
  HFILE catalog;
  HFILE oldCatalog;  // new catalog over an old one: the old one, held exclusively meanwhile
  Output catalogOut;
  Output listOut;
  char directoryListPath[kPathSize];
  TextStream* directoryList;
  DWORD initialCount;
  int32_t indexSize;  // as the filter gave it when it opened the listing
  IndexFeed* indexFeed;  // the index made beside the catalog, or null
  bool writeFailed;
  ImportResult result;
};

// Listing, catalog and directory list must be three files, or a write to one would empty or
// overwrite another while the run reads or writes it.
bool FilesAreDistinct(Run& run) {
  const struct {
    const char* a;
    const char* b;
    const char* text;
    const char* path;
  } pairs[] = {
      {g_indexPath, g_importCatalogPath, kListingIsCatalog, g_importCatalogPath},
      {g_indexPath, run.directoryListPath, kListingIsDirectoryList, run.directoryListPath},
      {g_importCatalogPath, run.directoryListPath, kCatalogIsDirectoryList, run.directoryListPath},
  };
  for (const auto& pair : pairs) {
    if (SameFile(pair.a, pair.b)) {
      Tell(run.observer, pair.text, pair.path, 0);
      return false;
    }
  }
  return true;
}

// Opens the listing through the filter, having first tried it ourselves so that a listing that
// cannot be read is reported with its cause.
bool OpenListing(Run& run) {
  errno = 0;
  const HFILE probe = OpenFile(g_indexPath, OF_READ | OF_SHARE_DENY_NONE);
  int error = errno;
  if (probe >= 0) CloseFile(probe);
  run.indexSize = 0;
  errno = 0;
  if (probe < 0 || !OpenIndexFile(g_indexPath, &run.indexSize)) {
    // The filter's own open failed: what it left in errno is the cause, if anything.
    if (probe >= 0) error = errno;
    Tell(run.observer, kIndexNotOpened, g_indexPath, probe < 0 ? (error != 0 ? error : ENOENT) : error);
    return false;
  }
  run.observer->ListingOpened(long(run.indexSize));
  return true;
}

void CatalogFailed(Run& run, int error) {
  // A catalog to append to that opened with no error was refused: it is none we can read.
  Tell(run.observer, run.form->catalogFailure, g_importCatalogPath, error, FALSE, run.form->append && error == 0);
}

bool OpenForAppend(Run& run) {
  run.catalog = OpenCatalog(g_importCatalogPath, TRUE);
  if (run.catalog < 0) {
    CatalogFailed(run, CatalogOpenError());
    return false;
  }
  return true;
}

// Why a file cannot be made in a folder that the folder's permissions (or a read-only mount) decide.
bool FolderRefused(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// A new catalog: over an old one, the old one is first taken exclusively (so that a catalog in
// use elsewhere, or one we may not write, is refused as before) and the new one is written beside it.
bool CreateNew(Run& run) {
  PlanOutput(g_importCatalogPath, true, &run.catalogOut);
  if (run.catalogOut.way == Way::kReplacing) {
    // Leftovers of earlier runs that were killed (or ended at once by a second Ctrl-C) go first.
    RemoveStaleReplacements(g_importCatalogPath);
    errno = 0;
    run.oldCatalog = OpenFile(g_importCatalogPath, OF_WRITE | OF_SHARE_EXCLUSIVE);
    if (run.oldCatalog < 0) {
      CatalogFailed(run, errno != 0 ? errno : EIO);
      return false;
    }
  }
  errno = 0;
  HFILE file = HFILE_ERROR;
  switch (run.catalogOut.way) {
    case Way::kReplacing:
      file = CreateReplacementFile(g_importCatalogPath, &run.catalogOut.replacement);
      break;
    case Way::kMadeAnew:
      file = CreateNewFile(g_importCatalogPath);
      run.catalogOut.made = file >= 0;
      break;
    case Way::kInPlace:
      file = CreateFile(g_importCatalogPath);
      break;
  }
  if (file < 0 && run.catalogOut.way == Way::kReplacing && FolderRefused(errno)) {
    // The old catalog may be writable while its folder is not: the new one is made beside it.
    const int error = errno;
    char text[kPathSize + 160];
    const std::string folder = FolderOfPath(run.catalogOut.replacement.target[0] != '\0'
                                                ? run.catalogOut.replacement.target
                                                : g_importCatalogPath);
    std::snprintf(text, sizeof text, "%s%s) cannot be written.\nThe new database file is written beside the old one.",
                  kFolderNotWritable, folder.c_str());
    Tell(run.observer, text, folder.c_str(), error);
    return false;
  }
  run.catalog = CreateCatalogIn(file, kCatalogSchema, g_indexPath);
  if (run.catalog < 0) {
    const int error = CatalogOpenError();
    // A catalog whose header could not be written is no catalog: nothing of it stays.
    DiscardOutput(run.catalogOut);
    CatalogFailed(run, error);
    return false;
  }
  return true;
}

void DirectoryListFailed(Run& run, int error) {
  char text[kPathSize + 64];
  std::snprintf(text, sizeof text, "%s%s)\ncould not be written.", kDirectoryListStart,
                run.directoryListPath);
  Tell(run.observer, text, run.directoryListPath, error);
  run.result.directoryListWritten = FALSE;
}

// The catalog does not depend on its directory list: when the list cannot be opened or written
// the user is told once and the records are imported all the same (but a catalog that was to
// replace an old one then does not: the two are replaced together or not at all).
void OpenDirectoryList(Run& run) {
  const bool replacingCatalog = run.catalogOut.way == Way::kReplacing;
  PlanOutput(run.directoryListPath, !run.form->append, &run.listOut);
  // Beside a catalog that replaces an old one, a list that was not there is a replacement too: it
  // appears only with the catalog.
  if (replacingCatalog && run.listOut.way == Way::kMadeAnew) run.listOut.way = Way::kReplacing;
  errno = 0;
  switch (run.listOut.way) {
    case Way::kReplacing:
      run.directoryList = CreateReplacementStream(run.directoryListPath, &run.listOut.replacement);
      break;
    case Way::kMadeAnew:
      run.directoryList = OpenTextStream(run.directoryListPath, "wx");
      run.listOut.made = run.directoryList != nullptr;
      break;
    case Way::kInPlace:
      run.directoryList = OpenTextStream(run.directoryListPath, run.form->directoryListMode);
      break;
  }
  if (run.directoryList == nullptr) DirectoryListFailed(run, errno);
}

void WriteDirectory(Run& run, const char* directory, int length) {
  if (run.directoryList == nullptr) return;
  errno = 0;
  if (WriteText(run.directoryList, directory, length) < 0 || WriteTextChar(run.directoryList, '\n') < 0) {
    const int error = errno;
    CloseTextStream(run.directoryList);
    run.directoryList = nullptr;
    DiscardOutput(run.listOut);
    DirectoryListFailed(run, error);
  }
}

// ---- an append's check of the directory list -------------------------------------------------
// A list written before its lines were committed with the count (or cut by a full disk, or lost)
// may not name the directory of every counted record. An append that finds the list's last line
// other than the last counted record's directory makes the list anew from the catalog first, so
// the documented recovery of a stopped import (append the rest) restores the list too. The check
// reads one record and the list; the rebuild, when needed, reads the catalog once.

// The directory of the counted record `index`, read from the file; false when it cannot be read.
bool ReadRecordDirectory(HFILE catalog, long recordsStart, DWORD index, char* directory) {
  const long at = recordsStart + long(index) * kCatalogRecordLength + kCatalogDirectoryOffset;
  return SeekFile(catalog, at, FILE_BEGIN) == at &&
         ReadFile(catalog, directory, kCatalogDirectoryLength) == kCatalogDirectoryLength;
}

// The list's last line without its line end; false when the list cannot be read or is not a file
// on disk (a device or a pipe could be read without end, and is left alone); a missing list has no
// last line: "".
bool LastListLine(const char* path, std::string* last) {
  last->clear();
  struct stat info {};
  if (stat(path, &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;
  TextStream* list = OpenTextStream(path, "r");
  if (list == nullptr) return false;
  char line[256];
  for (int length; (length = ReadTextLineCounted(list, line, int(sizeof line))) > 0;) {
    std::string text(line, size_t(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) *last = text;
  }
  const bool read = TextStreamError(list) == 0;
  CloseTextStream(list);
  return read;
}

// Writes the list anew from the catalog's counted records, as the import would have: one line per
// change of directory. Through a replacement, so a rebuild that fails leaves the old list.
bool RebuildDirectoryList(Run& run, long recordsStart) {
  FileReplacement replacement;
  errno = 0;
  TextStream* list = CreateReplacementStream(run.directoryListPath, &replacement);
  if (list == nullptr) return false;
  constexpr DWORD kChunk = 512;
  static char chunk[kChunk * kCatalogRecordLength];
  char last[kCatalogDirectoryLength];
  bool haveLast = false;
  bool ok = SeekFile(run.catalog, recordsStart, FILE_BEGIN) == recordsStart;
  for (DWORD done = 0; ok && done < run.initialCount;) {
    const DWORD take = run.initialCount - done < kChunk ? run.initialCount - done : kChunk;
    const long bytes = long(take) * kCatalogRecordLength;
    if (ReadFile(run.catalog, chunk, bytes) != bytes) {
      ok = false;
      break;
    }
    for (DWORD i = 0; ok && i < take; ++i) {
      const char* directory = chunk + i * kCatalogRecordLength + kCatalogDirectoryOffset;
      if (haveLast && std::memcmp(directory, last, sizeof last) == 0) continue;
      ok = WriteText(list, directory, kCatalogDirectoryLength) >= 0 && WriteTextChar(list, '\n') >= 0;
      std::memcpy(last, directory, sizeof last);
      haveLast = true;
    }
    done += take;
  }
  const int error = TextStreamError(list);
  if (CloseTextStream(list) != 0) ok = false;
  if (!ok) {
    DiscardReplacement(&replacement);
    errno = error != 0 ? error : EIO;
    return false;
  }
  const int commitError = CommitReplacement(&replacement);
  errno = commitError;
  return commitError == 0;
}

// Only a catalog of our layout has its directories where the list's lines come from.
void CheckDirectoryListCovers(Run& run) {
  if (run.initialCount == 0 || CatalogRecordLength() != kCatalogRecordLength ||
      CatalogFieldLength(FIELD_DRIVE) != kCatalogFieldLengths[0] ||
      CatalogFieldLength(FIELD_DIRECTORY) != kCatalogDirectoryLength)
    return;
  // A list that is no file on disk (a link to a device, say) is the user's choice, left alone.
  struct stat info {};
  if (stat(run.directoryListPath, &info) == 0 && !S_ISREG(info.st_mode)) return;
  const BYTE* header = CatalogOpenedLast().header;
  const long recordsStart = long(header[kHeaderLength] | (header[kHeaderLength + 1] << 8));
  const long resume = SeekFile(run.catalog, 0, FILE_CURRENT);
  char directory[kCatalogDirectoryLength];
  std::string last;
  // A list (or a record) that cannot be read is no proof the list is whole: it is made anew, and a
  // rebuild that fails is reported.
  const bool known = ReadRecordDirectory(run.catalog, recordsStart, run.initialCount - 1, directory) &&
                     LastListLine(run.directoryListPath, &last);
  std::string expected(directory, known ? sizeof directory : 0);
  // The list's lines keep the field's trailing spaces; a list edited by hand may have lost them.
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  if ((!known || trimmed(last) != trimmed(expected)) && !RebuildDirectoryList(run, recordsStart))
    DirectoryListFailed(run, errno);
  SeekFile(run.catalog, resume, FILE_BEGIN);
}

// Closes the list; a replacement waits to be put in place with the catalog.
void CloseDirectoryList(Run& run) {
  if (run.directoryList == nullptr) return;
  errno = 0;
  const bool closed = CloseTextStream(run.directoryList) == 0;
  const int error = errno;
  run.directoryList = nullptr;
  if (!closed) {
    DiscardOutput(run.listOut);
    DirectoryListFailed(run, error);
  }
}

// The list reaches its file each time the catalog is about to count more records, so that after
// any stop (a kill, a full disk) it names the directory of every counted record.
void FlushDirectoryList(void* context) {
  Run& run = *static_cast<Run*>(context);
  if (run.directoryList == nullptr) return;
  errno = 0;
  if (FlushTextStream(run.directoryList)) return;
  const int error = TextStreamError(run.directoryList) != 0 ? TextStreamError(run.directoryList) : errno;
  CloseTextStream(run.directoryList);
  run.directoryList = nullptr;
  DiscardOutput(run.listOut);
  DirectoryListFailed(run, error);
}

// A write that failed is no fault of a record: the run stops with one message that names the
// cause, and the catalog keeps the records that reached it whole, counted.
void WriteFailed(Run& run) {
  run.writeFailed = true;
  run.result.outcome = ImportOutcome::kWriteFailed;
  const int error = CatalogWriteError();
  char text[160];
  std::snprintf(text, sizeof text, "%s\n%s", kCatalogNotWritten, std::strerror(error != 0 ? error : EIO));
  Tell(run.observer, text, g_importCatalogPath, error, TRUE);
}

// A record the catalog refused (not of its length): what was taken so far reaches the file
// before the user is asked, so nothing waits in memory while the prompt does. False when the
// loop must end (the write failed, or the user chose Cancel).
bool AskAboutRefusedRecord(Run& run) {
  if (CommitRecords() != kCommitted) {
    WriteFailed(run);
    return false;
  }
  ++run.result.rejected;
  g_fault = ImportFault{};  // the prompt is about a record, not a file
  char prompt[160];
  std::snprintf(prompt, sizeof prompt,
                "%s%lu\nChoose OK to ignore this record\n"
                "Choose Cancel to abort the import",
                kRecordPromptStart, static_cast<unsigned long>(run.result.delivered));
  if (!run.observer->SkipRefusedRecord(prompt, run.form->promptCaption)) {
    run.result.outcome = ImportOutcome::kAbortedAtRecord;
    return false;
  }
  return true;
}

// The directory of the run's last record, which the directory list has been given.
struct LastDirectory {
  char text[kCatalogDirectoryLength];
  int length = 0;
  bool known = false;  // the first record of every run writes its directory
};

// Writes the record's directory to the directory list when it differs from the last one's.
void NoteDirectory(Run& run, const char* record, LastDirectory* last) {
  const char* directory;
  const int length = DirectoryOf(record, &directory);
  if (last->known && length == last->length && std::memcmp(directory, last->text, size_t(length)) == 0)
    return;
  WriteDirectory(run, directory, length);
  std::memcpy(last->text, directory, size_t(length));
  last->length = length;
  last->known = true;
}

// Every few records: the bar and the counter move on and waiting messages (Cancel among them)
// are handled. False when the user cancelled.
bool ShowProgress(Run& run) {
  if (run.result.appended % kProgressStep != 0) return true;
  run.observer->Progress(long(GetImportStatus()), run.result.appended, TRUE);
  PumpWaitingMessages();
  if (g_importRunning) return true;
  run.result.outcome = ImportOutcome::kCancelled;
  return false;
}

// A filter that delivers nothing but refused records (answered OK, as the batch program does)
// never reaches the progress step: every few of them the bar moves and waiting messages are
// handled all the same, so that Cancel (and Ctrl-C) still take effect at once.
bool CheckCancelWhileRefusing(Run& run) {
  if (run.result.delivered % kProgressStep != 0) return true;
  run.observer->Progress(long(GetImportStatus()), run.result.appended, FALSE);
  PumpWaitingMessages();
  if (g_importRunning) return true;
  run.result.outcome = ImportOutcome::kCancelled;
  return false;
}

// One record from the filter into the catalog. False when the loop must end.
bool TakeRecord(Run& run, const char* record, LastDirectory* lastDirectory) {
  ++run.result.delivered;
  const AppendResult appended = QueueRecord(record);
  if (appended == kRecordWriteFailed) {
    WriteFailed(run);
    return false;
  }
  if (appended == kRecordRefused) return AskAboutRefusedRecord(run) && CheckCancelWhileRefusing(run);
  NoteDirectory(run, record, lastDirectory);
  ++run.result.appended;
  return ShowProgress(run);
}

// The listing could not be read to its end: the run failed, whatever reached the catalog.
void ListingFailed(Run& run, const char* text, int error) {
  run.result.outcome = ImportOutcome::kListingFailed;
  Tell(run.observer, text, g_indexPath, error);
}

// The filter said the listing has ended. It has, when the filter's position reached the size it
// gave at the open. A filter that stops short of that (a fault in the listing it reported itself,
// a listing cut while it was read) did not import the listing: the run failed. A filter that
// stops early by design reports the size as its position once it has stopped, as the contract
// asks; a position past the size (a listing that grew meanwhile) is an end too.
void CheckListingEnded(Run& run) {
  const int32_t position = GetImportStatus();
  if (run.indexSize > 0 && position < run.indexSize) ListingFailed(run, kIndexNotEnded, 0);
}

void RunRecords(Run& run) {
  char record[FILTER_RECORD_BUFFER];
  LastDirectory lastDirectory;
  for (;;) {
    record[0] = '\0';
    errno = 0;
    const FilterResult got = ReadNextRecord(run.observer->FilterOwner(), record);
    const int readError = errno;
    // A filter must end its record inside our buffer; if it did not, the length check refuses
    // what is there.
    record[FILTER_RECORD_BUFFER - 1] = '\0';
    if (got < 0) {
      ListingFailed(run, kIndexNotRead, readError != 0 ? readError : EIO);
      break;
    }
    if (got == 0) {
      if (g_importRunning) CheckListingEnded(run);
      break;
    }
    if (!g_importRunning) {
      run.result.outcome = ImportOutcome::kCancelled;
      break;
    }
    if (!TakeRecord(run, record, &lastDirectory)) break;
  }
}

// Whether the run ended in a way that lets its new catalog replace the old one: read to the end,
// or stopped by the user (Cancel, or Cancel at a record's prompt), with every file written whole.
// A listing read to its end without a single entry is most likely no listing of this kind (a text
// that is no file list, the wrong filter): it empties no catalog.
bool EndedWell(const Run& run) {
  const ImportOutcome o = run.result.outcome;
  const bool stoppedWell =
      o == ImportOutcome::kCompleted || o == ImportOutcome::kCancelled || o == ImportOutcome::kAbortedAtRecord;
  const bool noEntries = o == ImportOutcome::kCompleted && run.result.appended == 0 && run.result.rejected == 0;
  return stoppedWell && !noEntries && run.result.countWritten && run.result.directoryListWritten;
}

// Every way out of the loop leaves a catalog whose header counts exactly the whole records in it.
// A new catalog that replaces an old one takes its place, with its list, only when the run ended
// well; otherwise the old catalog and its list stay byte for byte and the new files go.
void Finish(Run& run) {
  const CommitResult committed = CommitRecords();
  SetBeforeCountHook(nullptr, nullptr);
  // Every record has reached the index's feed: its sets are merged while the catalog is closed.
  if (run.indexFeed != nullptr) run.indexFeed->Seal();
  if (committed == kRecordsNotWritten && !run.writeFailed) WriteFailed(run);
  run.result.appended = CommittedRecordCount() - run.initialCount;
  SetRestoreAtOnce(-1, 0, 0, nullptr, 0);
  errno = 0;
  const BOOL closed = CloseCatalog(run.catalog);
  const int closeError = errno;
  CloseIndexFile();
  CloseDirectoryList(run);
  if (committed == kCountNotWritten || !closed) {
    run.result.countWritten = FALSE;
    Tell(run.observer, kCountMessage, g_importCatalogPath,
         committed == kCountNotWritten ? CatalogWriteError() : closeError);
  }
  if (run.catalogOut.way == Way::kReplacing) {
    if (!EndedWell(run)) {
      DiscardOutput(run.catalogOut);
      DiscardOutput(run.listOut);
      run.result.oldCatalogKept = TRUE;
    } else {
      // The catalog first: a list put in place beside a catalog that could not be would be wrong.
      const int renameError = FinishOutput(run.catalogOut);
      if (renameError != 0) {
        DiscardOutput(run.listOut);
        run.result.countWritten = FALSE;
        run.result.oldCatalogKept = TRUE;
        CatalogFailed(run, renameError);
      } else {
        const int listError = FinishOutput(run.listOut);
        if (listError != 0) DirectoryListFailed(run, listError);
      }
    }
  } else {
    const int listError = FinishOutput(run.listOut);
    if (listError != 0) DirectoryListFailed(run, listError);
  }
  if (run.oldCatalog >= 0) CloseFile(run.oldCatalog);
}

// A run of the form with nothing open yet, its outcome "completed" until something fails.
void StartRun(Run& run, ImportObserver& observer, const LoopForm& form) {
  run.form = &form;
  run.observer = &observer;
  run.catalog = -1;
  run.oldCatalog = -1;
  run.result = ImportResult{ImportOutcome::kCompleted, 0, 0, 0, TRUE, TRUE, FALSE};
  run.catalogOut.way = Way::kInPlace;
  run.listOut.way = Way::kInPlace;
  DirectoryListPath(g_importCatalogPath, run.directoryListPath, kPathSize);
}

// Opens the listing and the catalog and readies the catalog for appending. Appending opens the
// catalog first, as it changes nothing until the first record; a new catalog is made only once
// the listing is open, so a listing that cannot be read costs nothing. False, with the outcome
// set and whatever was opened closed again, when one of them fails.
bool OpenFiles(Run& run) {
  if (!FilesAreDistinct(run)) {
    run.result.outcome = ImportOutcome::kFilesClash;
    return false;
  }
  if (run.form->append && !OpenForAppend(run)) {
    run.result.outcome = ImportOutcome::kCatalogFailed;
    return false;
  }
  if (!OpenListing(run)) {
    if (run.catalog >= 0) CloseCatalog(run.catalog);
    run.result.outcome = ImportOutcome::kIndexFailed;
    return false;
  }
  if (!run.form->append && !CreateNew(run)) {
    if (run.oldCatalog >= 0) CloseFile(run.oldCatalog);
    CloseIndexFile();
    run.result.outcome = ImportOutcome::kCatalogFailed;
    return false;
  }
  if (!BeginAppend(run.catalog, &run.initialCount)) {
    // The bytes past the count could not be cut back: nothing is appended to such a file.
    CloseCatalog(run.catalog);
    CloseIndexFile();
    DiscardOutput(run.catalogOut);
    if (run.catalogOut.way == Way::kReplacing) run.result.oldCatalogKept = TRUE;
    if (run.oldCatalog >= 0) CloseFile(run.oldCatalog);
    WriteFailed(run);
    return false;
  }
  return true;
}

// A filter library that calls exit() while the loop runs would end the program as a success,
// with no summary. This guard, run by exit(), says the import did not finish, removes a new
// catalog that was to replace an old one (which stays as it was) and ends with status 1.
volatile bool g_loopRunning = false;
ImportResult g_lastResult = {};

void ExitDuringImport() {
  if (!g_loopRunning) return;
  const bool kept = RemovePendingReplacements() > 0;
  std::fprintf(stderr, "%s: the program was ended from inside the filter during the import: the import failed%s\n",
               program_invocation_short_name, kept ? "; the old catalog was kept" : "");
  std::fflush(stderr);
  _exit(1);
}

void FeedIndex(void* context, long offset, const BYTE* records, long count) {
  static_cast<IndexFeed*>(context)->Add(offset, records, count);
}

ImportResult RunImportLoop(ImportObserver& observer, const LoopForm& form) {
  static const bool guarded = std::atexit(ExitDuringImport) == 0;
  (void)guarded;
  g_loopRunning = true;
  Run run = {};
  StartRun(run, observer, form);
  if (OpenFiles(run)) {
    if (form.append) {
      // An append ended at once (a second Ctrl-C) is undone: the catalog goes back to the records
      // and the count it had, so that appending the listing again adds each record once.
      BYTE count[4];
      for (int i = 0; i < 4; ++i) count[i] = BYTE(run.initialCount >> (8 * i));
      SetRestoreAtOnce(run.catalog, SeekFile(run.catalog, 0, FILE_CURRENT), kHeaderRecordCount, count, 4);
      CheckDirectoryListCovers(run);
    }
    OpenDirectoryList(run);
    SetBeforeCountHook(FlushDirectoryList, &run);
    // The index beside the catalog follows it: made anew for a new catalog, extended by the
    // appended records, from the records as they reach the file, on other threads while the
    // loop runs. It is a cache, so a failure to write it fails nothing; an old index left behind
    // no longer matches the catalog and is not used. A failed run that kept the old catalog keeps
    // its index too.
    std::unique_ptr<IndexFeed> feed;
    if (g_importMakesIndex) {
      int lengths[8];
      // A new catalog has our schema's fields; an append, those of the catalog it opened.
      for (int f = 0; f < 8; ++f)
        lengths[f] = form.append ? CatalogFieldLength(f) : int(kCatalogSchema[f][kDescriptorLength]);
      const char* written = run.catalogOut.way == Way::kReplacing ? run.catalogOut.replacement.temporary
                                                                   : g_importCatalogPath;
      feed = std::make_unique<IndexFeed>(g_importCatalogPath, long(CatalogRecordLength()), lengths,
                                         long(run.initialCount), written);
      SetRecordsWrittenHook(FeedIndex, feed.get());
      run.indexFeed = feed.get();
    }
    RunRecords(run);
    Finish(run);
    SetRecordsWrittenHook(nullptr, nullptr);
    const bool changed = run.result.countWritten && !run.result.oldCatalogKept &&
                         run.result.outcome != ImportOutcome::kCatalogFailed;
    if (changed && feed != nullptr) {
      feed->Finish(run.form->append);
    } else if (changed) {
      // Asked for no index: one left beside the catalog would no longer match it.
      unlink(IndexPathFor(g_importCatalogPath).c_str());
    }
  }
  g_loopRunning = false;
  g_lastResult = run.result;
  return run.result;
}

}  // namespace

ImportResult ImportToNewCatalog(ImportObserver& observer) {
  return RunImportLoop(observer, kNewCatalog);
}

ImportResult AppendToCatalog(ImportObserver& observer) {
  return RunImportLoop(observer, kAppend);
}

ImportResult ImportToNewCatalog(HWND counterText, HWND progressBar) {
  ProgressWindows windows(counterText, progressBar);
  return RunImportLoop(windows, kNewCatalog);
}

ImportResult AppendToCatalog(HWND counterText, HWND progressBar) {
  ProgressWindows windows(counterText, progressBar);
  return RunImportLoop(windows, kAppend);
}

BOOL IsImportLoopMessage(const char* text) {
  const auto startsWith = [text](const char* start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
  };
  for (const char* whole :
       {kNewCatalog.catalogFailure, kAppend.catalogFailure, kIndexNotOpened, kIndexNotRead, kIndexNotEnded,
        kCountMessage, kListingIsCatalog,
        kListingIsDirectoryList, kCatalogIsDirectoryList}) {
    if (std::strcmp(text, whole) == 0) return TRUE;
  }
  return startsWith(kRecordPromptStart) || startsWith(kDirectoryListStart) || startsWith(kCatalogNotWritten) ||
         startsWith(kFolderNotWritable);
}

const ImportFault& LastImportFault() {
  return g_fault;
}

const ImportResult& LastImportResult() {
  return g_lastResult;
}

BOOL ImportSucceeded(const ImportResult& result) {
  const ImportOutcome o = result.outcome;
  const bool stoppedWell =
      o == ImportOutcome::kCompleted || o == ImportOutcome::kCancelled || o == ImportOutcome::kAbortedAtRecord;
  return stoppedWell && result.countWritten && result.directoryListWritten ? TRUE : FALSE;
}
