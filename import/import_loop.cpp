// The import loop: pulls catalog record strings from the loaded filter one at a time, appends
// each to a new or an existing catalog, writes every change of directory to the directory list,
// and every 25 records moves the progress bar, updates the counter text and lets the message
// pump run so that Cancel and Minimize work. It owns the import flags and paths; choosing the
// filter and the files, and the dialog around the loop, belong to the import command.
#include "import/import_loop.h"

#include "catalog/catalog.h"
#include "import/filter_host.h"
#include "platform/files.h"
#include "platform/window.h"

#include <cstdio>
#include <cstring>

short g_importRunning = 0;
short g_importMode = 0;
char g_indexPath[kPathSize];
char g_importCatalogPath[kPathSize];

namespace {

constexpr int kDirectoryOffset = 5;   // after the status byte and the 4-byte Drive field
constexpr int kDirectoryLength = 20;  // the Directory field, trailing spaces included
constexpr DWORD kProgressStep = 25;   // records between two progress updates
constexpr WPARAM kBarSetRange = 10;
constexpr WPARAM kBarSetPosition = 11;

struct LoopForm {
  BOOL append;
  const char* catalogFailure;
  const char* promptCaption;
  const char* directoryListMode;
};

constexpr const char* kRecordPromptStart = "Error in Record ";
constexpr const char* kDirectoryListStart = "The directory list (";
constexpr const char* kCountNotWritten = "The record count of the database could not be written.";
constexpr const char* kIndexNotOpened = "Cannot open input file.";

constexpr LoopForm kNewCatalog{FALSE, "Cannot create new database file.", "Index Import", "w"};
constexpr LoopForm kAppend{TRUE, "Cannot open database file.", "Import", "a"};

// The directory of one record: the 20 bytes after status and Drive, or fewer when a record of a
// foreign catalog's length ends before them (such a record passed the length check, so its
// string is that long and no byte past its NUL is read).
int DirectoryOf(const char* record, const char** start) {
  const size_t length = strnlen(record, FILTER_RECORD_BUFFER);
  *start = record + kDirectoryOffset;
  if (length <= size_t(kDirectoryOffset)) return 0;
  const size_t rest = length - kDirectoryOffset;
  return rest < size_t(kDirectoryLength) ? int(rest) : kDirectoryLength;
}

ImportResult RunImportLoop(HWND counterText, HWND bar, const LoopForm& form) {
  ImportResult result{ImportOutcome::kCompleted, 0, 0, TRUE};

  HFILE catalog;
  DWORD initialCount = 0;
  if (form.append) {
    catalog = OpenCatalog(g_importCatalogPath, TRUE);
    if (catalog >= 0) {
      initialCount = CatalogRecordCount();
      SeekFile(catalog, 0, 2);
    }
  } else {
    catalog = CreateCatalog(g_importCatalogPath, kCatalogSchema, g_indexPath);
  }
  if (catalog < 0) {
    MessageBox(bar, form.catalogFailure, "Vantro", MB_OK);
    result.outcome = ImportOutcome::kCatalogFailed;
    return result;
  }

  int32_t indexSize = 0;
  if (!OpenIndexFile(g_indexPath, &indexSize)) {
    MessageBox(bar, kIndexNotOpened, "Vantro", MB_OK);
    CloseCatalog(catalog);  // a catalog just created stays as an empty catalog
    result.outcome = ImportOutcome::kIndexFailed;
    return result;
  }
  SendMessage(bar, WM_COMMAND, kBarSetRange, LPARAM(indexSize));

  // The catalog does not depend on its directory list: when the list cannot be opened the user
  // is told once and the records are imported all the same.
  char directoryListPath[kPathSize];
  ChangeExtension(g_importCatalogPath, directoryListPath, kPathSize, "dir");
  TextStream* directoryList = OpenTextStream(directoryListPath, form.directoryListMode);
  if (directoryList == nullptr) {
    char text[kPathSize + 64];
    std::snprintf(text, sizeof text, "%s%s)\ncould not be written.", kDirectoryListStart, directoryListPath);
    MessageBox(bar, text, "Vantro", MB_OK);
  }

  char record[FILTER_RECORD_BUFFER];
  char previousDirectory[kDirectoryLength];
  int previousLength = 0;
  bool havePrevious = false;  // the first record of every run writes its directory

  for (;;) {
    record[0] = '\0';
    const FilterResult got = ReadNextRecord(bar, record);
    // A filter must end its record inside our buffer; if it did not, the length check below
    // refuses what is there.
    record[FILTER_RECORD_BUFFER - 1] = '\0';
    if (!got) break;
    if (!g_importRunning) {
      result.outcome = ImportOutcome::kCancelled;
      break;
    }
    ++result.delivered;

    if (!AppendRecord(catalog, record)) {
      char prompt[160];
      std::snprintf(prompt, sizeof prompt,
                    "%s%lu\nChoose OK to ignore this record\n"
                    "Choose Cancel to abort the import",
                    kRecordPromptStart, static_cast<unsigned long>(result.delivered));
      if (MessageBox(bar, prompt, form.promptCaption, MB_OKCANCEL) == IDCANCEL) {
        result.outcome = ImportOutcome::kAbortedAtRecord;
        break;
      }
      continue;
    }

    const char* directory;
    const int directoryLength = DirectoryOf(record, &directory);
    if (!havePrevious || directoryLength != previousLength ||
        std::memcmp(directory, previousDirectory, size_t(directoryLength)) != 0) {
      if (directoryList != nullptr) {
        WriteText(directoryList, directory, directoryLength);
        WriteTextChar(directoryList, '\n');
      }
      std::memcpy(previousDirectory, directory, size_t(directoryLength));
      previousLength = directoryLength;
      havePrevious = true;
    }

    ++result.appended;
    if (result.appended % kProgressStep == 0) {
      SendMessage(bar, WM_COMMAND, kBarSetPosition, LPARAM(GetImportStatus()));
      char counter[48];
      std::snprintf(counter, sizeof counter, "%lu records imported",
                    static_cast<unsigned long>(result.appended));
      SetWindowText(counterText, counter);
      PumpWaitingMessages();
      if (!g_importRunning) {
        result.outcome = ImportOutcome::kCancelled;
        break;
      }
    }
  }

  // Every way out of the loop leaves a catalog whose header counts exactly the records in it.
  const BOOL countWritten = WriteRecordCount(catalog, initialCount + result.appended);
  const BOOL closed = CloseCatalog(catalog);
  CloseIndexFile();
  if (directoryList != nullptr) CloseTextStream(directoryList);
  if (!countWritten || !closed) {
    result.countWritten = FALSE;
    MessageBox(bar, kCountNotWritten, "Vantro", MB_OK);
  }
  return result;
}

}  // namespace

ImportResult ImportToNewCatalog(HWND counterText, HWND progressBar) {
  return RunImportLoop(counterText, progressBar, kNewCatalog);
}

ImportResult AppendToCatalog(HWND counterText, HWND progressBar) {
  return RunImportLoop(counterText, progressBar, kAppend);
}

BOOL IsImportLoopMessage(const char* text) {
  const auto startsWith = [text](const char* start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
  };
  return std::strcmp(text, kNewCatalog.catalogFailure) == 0 ||
         std::strcmp(text, kAppend.catalogFailure) == 0 || std::strcmp(text, kIndexNotOpened) == 0 ||
         std::strcmp(text, kCountNotWritten) == 0 || startsWith(kRecordPromptStart) ||
         startsWith(kDirectoryListStart);
}
