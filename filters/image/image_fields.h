// How the disc image filter turns what it finds in an image into the fields of a record: the
// directory cut to its field so that the folder's own name survives, a size of any magnitude in
// seven characters, the date, a long name carried into the description, and the two kinds of
// description text found beside or inside a file (a folder's DESCRIPT.ION, an archive's
// FILE_ID.DIZ). Plain code over texts already read; reading the image is in image_reader.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

// The widths the record gives these fields.
constexpr std::size_t kImageDirectoryWidth = 20;
constexpr std::size_t kImageNameWidth = 12;
constexpr std::size_t kImageSizeWidth = 7;
constexpr std::size_t kImageDescriptWidth = 64;

// The folder `folder` (components joined by "/", no leading or trailing "/"; empty for the root)
// as the Directory field, into `out` (21). A folder that does not fit keeps its last components,
// as many whole ones as fit; when even the last one alone is too long, its first 20 characters.
void ImageDirectory(std::string_view folder, char* out);

// A size in bytes as the Size field, into `out` (8): up to 9999999 the digits; above that, the
// size in kilobytes with a "K" (up to 999999K), else in megabytes with an "M", else in gigabytes
// with a "G", each rounded up so that a file is never shown smaller than it is.
void ImageSize(std::uint64_t bytes, char* out);

// A modification time as YYMMDD in local time, into `out` (7); empty when the time cannot be shown.
void ImageDate(std::time_t when, char* out);

// The Name field and the description of a file named `name` whose own description is
// `description`: a name that fits its field is the Name as it is; a longer one gives its first 12
// characters, and the whole name starts the description, a space before the description proper.
// Both cut to their fields, into `nameOut` (13) and `descriptOut` (65).
void ImageNameAndDescription(std::string_view name, std::string_view description, char* nameOut,
                             char* descriptOut);

// Every entry of a folder's DESCRIPT.ION, in order: the name (in quotes when it holds spaces) and
// the description after it, up to the end of its line or to a ^D, which starts data that other
// programs keep there.
void ForEachDescriptIonEntry(std::string_view text, void* context,
                             void (*each)(void* context, std::string_view name, std::string_view description));

// The description an archive's FILE_ID.DIZ (or DESC.SDI) gives: its lines, each without the white
// space around it, blank ones left out, joined by one space, ANSI colour sequences dropped, other
// control characters as spaces, cut at 64, into `out` (65). Returns its length.
std::size_t DizDescription(std::string_view text, char* out);
