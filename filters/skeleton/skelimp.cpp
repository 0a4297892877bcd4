// SKELIMP, a filter to start from. It reads a listing of one entry per line,
//     NAME|SIZE|YYMMDD|description
// with "[folder]" lines naming the directory of the entries below them, and blank lines and
// lines starting with "#" in between. A line that is none of these ends the import with a
// message. To make a filter of your own: rename the file, the target and the texts, and change
// ReadEntry (and ReadLine, if your lines are not plain text lines) to your listing's rules. The
// entry points below can stay as they are; writing-a-filter.md tells what the host expects of
// each of them.
#include <vantro/filter_contract.h>
#include <vantro/filter_info_dialog.h>
#include <vantro/platform/paths.h>
#include <vantro/platform/window.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The display name, and the file-dialog filter string: the text shown for the file type, a "|",
// the pattern of the listing's file names, and a closing "|".
const char kName[] = "Skeleton listing";
const char kPattern[] = "Skeleton listing (*.lst)|*.lst|";
static_assert(sizeof kName <= FILTER_NAME_BUFFER && sizeof kPattern <= FILTER_PATTERN_BUFFER);

// The widths of the fields this filter fills.
constexpr std::size_t kDirectoryWidth = 20, kNameWidth = 12, kSizeWidth = 7, kDateWidth = 6,
                      kDescriptWidth = 64;

// Library-wide state. The host loads the library afresh for each import and each Info request,
// so these start at their initial values every time.
FilterInstance instance = nullptr;  // from LIBMAIN, for the Info dialog's template
FILE* listing = nullptr;
char directory[kDirectoryWidth + 1] = "";
long lineNumber = 0;

// The next line without its line end, at most size - 1 characters of it: the rest of a longer
// line is read and dropped. False at the end of the listing or on a read error, which
// READNEXTRECORD tells apart with ferror.
bool ReadLine(char* line, int size) {
  if (std::fgets(line, size, listing) == nullptr) return false;
  ++lineNumber;
  std::size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    line[--n] = '\0';
  } else if (n + 1 == std::size_t(size)) {
    int c;
    while ((c = std::fgetc(listing)) != EOF && c != '\n') {
    }
    // A line whose end could not be read is not the line the listing holds.
    if (std::ferror(listing)) return false;
  }
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  return true;
}

enum class Line { kSkipped, kEntry, kFaulty };

// One line of the listing: a record in `record` (FILTER_RECORD_BUFFER characters) for an entry.
Line ReadEntry(const char* line, char* record) {
  if (line[0] == '\0' || line[0] == '#') return Line::kSkipped;
  if (line[0] == '[') {
    const char* close = std::strchr(line, ']');
    if (close == nullptr) return Line::kFaulty;
    CopyCut(std::string_view(line + 1, std::size_t(close - line - 1)), directory, int(kDirectoryWidth + 1));
    return Line::kSkipped;
  }
  const char* bar1 = std::strchr(line, '|');
  const char* bar2 = bar1 ? std::strchr(bar1 + 1, '|') : nullptr;
  const char* bar3 = bar2 ? std::strchr(bar2 + 1, '|') : nullptr;
  if (bar3 == nullptr || bar1 == line) return Line::kFaulty;
  char name[kNameWidth + 1], size[kSizeWidth + 1], date[kDateWidth + 1], descript[kDescriptWidth + 1];
  CopyCut(std::string_view(line, std::size_t(bar1 - line)), name, int(kNameWidth + 1));
  CopyCut(std::string_view(bar1 + 1, std::size_t(bar2 - bar1 - 1)), size, int(kSizeWidth + 1));
  CopyCut(std::string_view(bar2 + 1, std::size_t(bar3 - bar2 - 1)), date, int(kDateWidth + 1));
  CopyCut(bar3 + 1, descript, int(kDescriptWidth + 1));
  // Every value is cut to its field, so the record is always FILTER_RECORD_LENGTH long. Drive,
  // Version and Type stay empty: the format pads an empty value with spaces.
  std::snprintf(record, FILTER_RECORD_BUFFER, FILTER_RECORD_FORMAT, "", directory, name, "", size, "", date,
                descript);
  return Line::kEntry;
}

// The Info dialog: a template named INFO among the library's resources, ended by its OK button.
const ControlTemplate kInfoControls[] = {
    InfoText("Skeleton Import Filter", 0, 6),
    InfoText("Version 1.0", 0, 14),
    InfoText("A filter to start from", 0, 22),
    InfoRule(36),
    InfoText("Imports NAME|SIZE|DATE|text lines,\none file per line.", 0, 41, 17),
    InfoOkButton(66),
};
const DialogTemplate kInfoDialog =
    InfoDialog("SKELIMP.DLL", 86, kInfoControls, PLATFORM_COUNT_OF(kInfoControls));

BOOL InfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == kInfoOkButton) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

FILTER_INFO_RESOURCES(kInfoDialog)

extern "C" {

int LIBMAIN(FilterInstance hInstance, uint16_t, uint16_t, const char*) {
  instance = hInstance;
  return 1;
}

FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention) {
  std::memcpy(lpstrName, kName, sizeof kName);
  std::memcpy(lpstrExtention, kPattern, sizeof kPattern);
  *lpVersion = FILTER_VERSION_1_0;
  return 1;
}

FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
  struct stat info;
  *maxlen = stat(fn, &info) == 0 ? int32_t(info.st_size) : 0;
  listing = std::fopen(fn, "r");
  return listing != nullptr ? 1 : 0;
}

FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr) {
  if (listing == nullptr) return 0;
  char line[FILTER_RECORD_BUFFER];
  while (ReadLine(line, int(sizeof line))) {
    switch (ReadEntry(line, pr)) {
      case Line::kEntry:
        return 1;
      case Line::kSkipped:
        break;
      case Line::kFaulty: {
        // Said once, in a box owned by the import dialog; the 0 then ends the import, and the
        // records delivered so far stay in the catalog.
        char text[80];
        std::snprintf(text, sizeof text, "Line %ld is not NAME|SIZE|DATE|text.", lineNumber);
        MessageBox(hWnd, text, "Skeleton Import", MB_OK | MB_ICONSTOP);
        return 0;
      }
    }
  }
  // Not the end but a listing that could not be read on: fgets left the cause in errno, and the
  // host tells the user the import failed.
  if (std::ferror(listing)) return FILTER_READ_ERROR;
  return 0;
}

int32_t GETIMPORTSTATUS(void) {
  return listing != nullptr ? int32_t(std::ftell(listing)) : -1;
}

FilterResult CLOSEINDEXFILE(void) {
  if (listing == nullptr) return 0;
  int closed = std::fclose(listing);
  listing = nullptr;
  return closed == 0 ? 1 : 0;
}

void INFOFILTER(FilterWindow hWnd) {
  DialogBoxParam(instance, "Info", hWnd, InfoProc, 0);
}

}  // extern "C"
