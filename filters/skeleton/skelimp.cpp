// SKELIMP, a filter to start from. It reads a listing of one entry per line,
//     NAME|SIZE|YYMMDD|description
// with "[folder]" lines naming the directory of the entries below them, and blank lines and
// lines starting with "#" in between. A line that is none of these ends the import with a
// message. The listing's texts are UTF-8; the catalog keeps code page 437.
//
// To make a filter of your own: rename the file, the target and the texts, and change ReadEntry
// to your listing's rules. Read the listing with the kit's reader and format each record with
// the kit's formatter (<vantro/filter_kit.h>): they are the code Vantro's own filters run. The
// entry points below can stay as they are; writing-a-filter.md tells what the host expects of each.
#include <vantro/filter_contract.h>
#include <vantro/filter_info_dialog.h>
#include <vantro/filter_kit.h>
#include <vantro/platform/codepage.h>
#include <vantro/platform/paths.h>
#include <vantro/platform/window.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The display name, and the file-dialog filter string: the text shown for the file type, a "|",
// the pattern of the listing's file names, and a closing "|".
const char kName[] = "Skeleton listing";
const char kPattern[] = "Skeleton listing (*.lst)|*.lst|";
static_assert(sizeof kName <= FILTER_NAME_BUFFER && sizeof kPattern <= FILTER_PATTERN_BUFFER);

// The widths of the text fields this filter fills. Size and Date are numbers: never cut.
constexpr std::size_t kDirectoryWidth = 20, kNameWidth = 12, kDescriptWidth = 64;

// Library-wide state. The host loads the library afresh for each import and each Info request,
// so these start at their initial values every time.
FilterInstance instance = nullptr;  // from LIBMAIN, for the Info dialog's template
TextStream* listing = nullptr;
std::string directory;  // in code page 437, cut to its field
long lineNumber = 0;

// A text of the listing (UTF-8) in code page 437, '?' for what it has no form of: one byte a
// character, so a cut never splits one.
std::string Cp437(std::string_view utf8) {
  return Utf8ToCp437(utf8);
}
// A path keeps its end, where the folder's own name is: "DOS/GAMES/ARCADE/CLASSIC" in a field of
// 20 gives "GAMES/ARCADE/CLASSIC".
std::string CutFront(std::string text, std::size_t width) {
  if (text.size() > width) text.erase(0, text.size() - width);
  return text;
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

enum class Line { kSkipped, kEntry, kFaulty };

// One line of the listing, without its line end: a record in `record` (FILTER_RECORD_BUFFER
// characters) for an entry.
Line ReadEntry(std::string_view line, char* record) {
  if (line.empty() || line[0] == '#') return Line::kSkipped;
  if (line[0] == '[') {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return Line::kFaulty;
    directory = CutFront(Cp437(line.substr(1, close - 1)), kDirectoryWidth);
    return Line::kSkipped;
  }
  const std::size_t bar1 = line.find('|');
  const std::size_t bar2 = bar1 == std::string_view::npos ? bar1 : line.find('|', bar1 + 1);
  const std::size_t bar3 = bar2 == std::string_view::npos ? bar2 : line.find('|', bar2 + 1);
  if (bar3 == std::string_view::npos || bar1 == 0) return Line::kFaulty;
  const std::string_view name = line.substr(0, bar1);
  const std::string_view size = line.substr(bar1 + 1, bar2 - bar1 - 1);
  const std::string_view date = line.substr(bar2 + 1, bar3 - bar2 - 1);
  const std::string_view text = line.substr(bar3 + 1);
  // Numbers are never cut: a size of more than 7 digits is kept whole, the record comes out
  // longer than the layout and the host refuses it and says so, rather than keeping a wrong size.
  if (!AllDigits(size) || !AllDigits(date) || (!date.empty() && date.size() != 6)) return Line::kFaulty;
  // Texts are converted and cut to their fields by the kit (never inside a character). A name
  // longer than its field also opens the description, so a search of the descriptions still
  // finds the whole name.
  char shortName[kNameWidth + 1], descript[kDescriptWidth + 1];
  SystemNameToCp437(name, shortName, kNameWidth);
  if (Cp437(name).size() > kNameWidth)
    SystemNameToCp437(std::string(name) + " " + std::string(text), descript, kDescriptWidth);
  else
    SystemNameToCp437(text, descript, kDescriptWidth);
  // Drive, Version and Type stay empty: an empty value is a field of spaces.
  const std::string_view values[8] = {"", directory, shortName, "", size, "", date, descript};
  FormatRecordValues(record, values);
  return Line::kEntry;
}

// Reads on to the next entry. 0 at the end of the listing or after a fault it has reported;
// FILTER_READ_ERROR, with errno set, when the listing cannot be read on (the host then says the
// import failed and why).
FilterResult NextRecord(FilterWindow hWnd, char* pr) {
  // Any length will do: the reader drops the rest of a longer line. 512 holds a whole line of
  // the longest values the fields take, in UTF-8.
  char line[512];
  int length;
  while ((length = ReadListingLine(listing, line, int(sizeof line))) > 0) {
    ++lineNumber;
    // The line is what the reader stored up to its first NUL; a NUL and what follows it on the
    // same line are dropped with the line end.
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    switch (ReadEntry(text, pr)) {
      case Line::kEntry:
        return 1;
      case Line::kSkipped:
        break;
      case Line::kFaulty: {
        // Said once, in a box owned by the import dialog; the 0 then ends the import, and the
        // records delivered so far stay in the catalog.
        char message[80];
        std::snprintf(message, sizeof message, "Line %ld is not NAME|SIZE|DATE|text.", lineNumber);
        MessageBox(hWnd, message, "Skeleton Import", MB_OK | MB_ICONSTOP);
        return 0;
      }
    }
  }
  return length < 0 ? FILTER_READ_ERROR : 0;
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

// No exception may leave an entry point: the host is C and cannot catch one. Each entry point
// runs its work through this, which ends the import with a message instead.
template <typename Work>
FilterResult Guarded(FilterWindow owner, Work work) noexcept {
  try {
    return work();
  } catch (...) {
    MessageBox(owner, "The filter ran out of memory; the import ends here.", "Skeleton Import",
               MB_OK | MB_ICONSTOP);
    return 0;
  }
}

}  // namespace

FILTER_INFO_RESOURCES(kInfoDialog)

extern "C" {

int LIBMAIN(FilterInstance hInstance, uint16_t, uint16_t, const char*) {
  instance = hInstance;
  return 1;
}

FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention) {
  CopyCut(kName, lpstrName, FILTER_NAME_BUFFER);
  CopyCut(kPattern, lpstrExtention, FILTER_PATTERN_BUFFER);
  *lpVersion = FILTER_VERSION_1_0;
  return 1;
}

FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
  // The size as the file system reports it; 2147483647 for a listing past 2 GiB.
  listing = OpenListing(fn, maxlen);
  return listing != nullptr ? 1 : 0;
}

FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr) {
  if (listing == nullptr) return 0;
  return Guarded(hWnd, [&] { return NextRecord(hWnd, pr); });
}

int32_t GETIMPORTSTATUS(void) {
  return ListingPosition(listing);
}

FilterResult CLOSEINDEXFILE(void) {
  return CloseListing(listing);
}

void INFOFILTER(FilterWindow hWnd) {
  try {
    RunInfoDialog(instance, hWnd);
  } catch (...) {
  }
}

}  // extern "C"
