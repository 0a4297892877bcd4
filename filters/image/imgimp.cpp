// IMGIMP, the filter for a disc image or an archive itself (an ISO 9660 image of a shareware
// disc, a ZIP, LHA, tar, 7-Zip, CAB or RAR file): one record per regular file in it, described
// from its folder's FILES.BBS or DESCRIPT.ION or from the FILE_ID.DIZ inside it. Its texts and
// its six entry points are here (it reads no text stream, so it has entry points of its own
// rather than the line filters' shared ones); how the image is read is in image_reader.cpp; the
// Info dialog template in image_resources.cpp.
#include "filters/common/filter_contract.h"
#include "filters/common/filter_library.h"
#include "filters/image/image_reader.h"
#include "platform/paths.h"
#include "platform/window.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

const char szFilterName[] = "Disc image or archive";
const char szFileExtention[] =
    "Disc image or archive|*.iso;*.zip;*.lzh;*.lha;*.tar;*.tgz;*.7z;*.cab;*.rar;*.gz;*.bz2;*.xz;*.cpio|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

ImageReader* image = nullptr;
HINSTANCE hThisLibInstance = nullptr;
// The progress figures are 32-bit: an image of 2 GiB or more counts in units of 2^shift bytes,
// its size and its read position alike, so the bar still ends full.
int shift = 0;

int32_t Scaled(std::int64_t bytes) {
  return bytes < 0 ? -1 : int32_t(bytes >> shift);
}

}  // namespace

extern "C" {

FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention) {
  CopyCut(szFilterName, lpstrName, FILTER_NAME_BUFFER);
  CopyCut(szFileExtention, lpstrExtention, FILTER_PATTERN_BUFFER);
  *lpVersion = FILTER_VERSION_1_0;
  return 1;
}

FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
  if (image != nullptr) CloseImage(image);
  std::int64_t size = -1;
  image = OpenImage(fn, &size);
  shift = 0;
  while (size >= 0 && (size >> shift) > INT32_MAX) ++shift;
  *maxlen = Scaled(size);
  return image != nullptr ? 1 : 0;
}

FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr) {
  if (image == nullptr) return 0;
  switch (ReadImageRecord(image, pr)) {
    case ImageStep::kRecord:
      return 1;
    case ImageStep::kEnd:
      return 0;
    case ImageStep::kReadError:
      errno = ImageReadError(image);
      return FILTER_READ_ERROR;
    case ImageStep::kDamaged:
      break;
  }
  // What came before stays in the catalog; the host takes the 0 as the end of the listing.
  char text[400];
  std::snprintf(text, sizeof text, "The image is damaged and cannot be read on:\n%s", ImageFault(image));
  MessageBox(hWnd, text, "Disc Image Import", MB_OK | MB_ICONSTOP);
  return 0;
}

int32_t GETIMPORTSTATUS(void) {
  return image == nullptr ? -1 : Scaled(ImagePosition(image));
}

FilterResult CLOSEINDEXFILE(void) {
  if (image == nullptr) return 0;
  const bool closed = CloseImage(image);
  image = nullptr;
  return closed ? 1 : 0;
}

void INFOFILTER(FilterWindow hWnd) {
  RunInfoDialog(hThisLibInstance, hWnd);
}

int LIBMAIN(FilterInstance hInstance, uint16_t, uint16_t, const char*) {
  hThisLibInstance = hInstance;
  return 1;
}

}  // extern "C"
