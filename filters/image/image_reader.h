// Reading a disc image or an archive through libarchive, one record per regular file, each with
// its description: from the FILES.BBS or DESCRIPT.ION of its folder, else from the FILE_ID.DIZ
// (or DESC.SDI) inside it when it is itself an archive. The image is read twice: a first pass
// gathers the folders' description files (on a disc image or a ZIP this reads little more than
// the directories, the rest is skipped by seeking), the second delivers the records. An archive
// inside the image is never unpacked to disk: it is read where it lies in the image file when its
// bytes are there as they are (a disc image's files, an uncompressed tar's), else as a stream out
// of the image's own reader. The file itself is read through the platform's file layer. No window
// here; the entry points are in imgimp.cpp.
#pragma once

#include <cstdint>

struct ImageReader;

// Opens the image or archive at `path` and gathers its folders' descriptions. Stores its size in
// bytes in `size` (-1 when it cannot be known). Null when the file cannot be opened or is nothing
// the library reads. A file that opens but cannot be read gives a reader whose first read says so.
ImageReader* OpenImage(const char* path, std::int64_t* size);

enum class ImageStep {
  kRecord,   // a record was stored
  kEnd,      // the image was read to its end
  kDamaged,  // the image cannot be read on: ImageFault says why
  kReadError,  // the file itself cannot be read on: ImageReadError gives the system's cause
};

// Reads on to the next regular file and stores its record (FILTER_RECORD_BUFFER characters).
ImageStep ReadImageRecord(ImageReader* reader, char* record);

// Why the image could not be read on (the library's own words), after kDamaged.
const char* ImageFault(const ImageReader* reader);

// The system's error number after kReadError.
int ImageReadError(const ImageReader* reader);

// The bytes of the image read so far: its size once it was read to its end.
std::int64_t ImagePosition(const ImageReader* reader);

// Closes the image; true when it closed without error.
bool CloseImage(ImageReader* reader);
