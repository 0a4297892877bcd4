// The image and archive reader on libarchive; see image_reader.h.
#include "filters/image/image_reader.h"

#include "filters/common/filter_record.h"
#include "filters/bbs/bbs_lines.h"
#include "filters/common/filter_text.h"
#include "filters/image/image_fields.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// What one read of the image asks the file layer for.
constexpr long kReadBlock = 128 * 1024;
// A folder's description file is read as far as this; a bigger one is not the era's.
constexpr std::size_t kDescriptionFileLimit = 8 * 1024 * 1024;
// What of an archive's FILE_ID.DIZ is read: far more than its 64 characters of description.
constexpr std::size_t kDizLimit = 8 * 1024;
// An archive inside the image is searched for its FILE_ID.DIZ through this many bytes of it and
// this many of its entries: the search of one file stays well inside a second, so that Cancel is
// answered, and an archive of the era is far smaller.
constexpr std::int64_t kInnerByteLimit = 256 * 1024 * 1024;
constexpr int kInnerEntryLimit = 20000;

// The image file, read through the platform's file layer.
struct Source {
  HFILE file = HFILE_ERROR;
  std::int64_t size = -1;
  std::int64_t position = 0;
  int error = 0;
  char buffer[kReadBlock];
};

la_ssize_t SourceRead(struct archive* a, void* context, const void** block) {
  Source& source = *static_cast<Source*>(context);
  errno = 0;
  const long n = ReadFile(source.file, source.buffer, kReadBlock);
  if (n < 0) {
    source.error = errno != 0 ? errno : EIO;
    archive_set_error(a, source.error, "The image cannot be read: %s", std::strerror(source.error));
    return -1;
  }
  source.position += n;
  *block = source.buffer;
  return n;
}

// Skips by seeking; never past the end of the file, so that a cut image shows as one.
la_int64_t SourceSkip(struct archive*, void* context, la_int64_t request) {
  Source& source = *static_cast<Source*>(context);
  if (source.size >= 0 && request > source.size - source.position) request = source.size - source.position;
  if (request <= 0) return 0;
  const long moved = SeekFile(source.file, long(request), FILE_CURRENT);
  if (moved < 0) return 0;  // the library reads on instead
  source.position = moved;
  return request;
}

la_int64_t SourceSeek(struct archive* a, void* context, la_int64_t offset, int whence) {
  Source& source = *static_cast<Source*>(context);
  const int origin = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
  errno = 0;
  const long moved = SeekFile(source.file, long(offset), origin);
  if (moved < 0) {
    source.error = errno != 0 ? errno : EIO;
    archive_set_error(a, source.error, "The image cannot be read: cannot seek");
    return ARCHIVE_FATAL;
  }
  source.position = moved;
  return moved;
}

// The formats a disc image or an archive of the era comes in. Not the library's raw or mtree
// readers: those would take a text file for an archive.
void SupportFormats(struct archive* a, bool seekable, bool discImage = true) {
  archive_read_support_filter_all(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_cpio(a);
  if (discImage) archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_xar(a);
  archive_read_support_format_ar(a);
  if (seekable) {
    // These need to seek in the file: not inside an image, where an archive is a stream.
    archive_read_support_format_7zip(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_empty(a);
  } else {
    archive_read_support_format_zip_streamable(a);
  }
  // Names that do not say their character set are the era's: code page 437. (Names that do,
  // and those of the formats that always do, come as they are.)
  for (const char* option : {"zip:hdrcharset=CP437", "lha:hdrcharset=CP437", "cab:hdrcharset=CP437",
                             "rar:hdrcharset=CP437"}) {
    archive_read_set_options(a, option);
  }
}

// A libarchive run with UTF-8 as its character set, whatever the program's locale, so that every
// name comes out in one encoding; the program's own locale is back when the scope ends.
class Utf8Scope {
 public:
  explicit Utf8Scope(locale_t utf8) : previous_(utf8 != locale_t(0) ? uselocale(utf8) : locale_t(0)) {}
  ~Utf8Scope() {
    if (previous_ != locale_t(0)) uselocale(previous_);
  }
  Utf8Scope(const Utf8Scope&) = delete;
  Utf8Scope& operator=(const Utf8Scope&) = delete;

 private:
  locale_t previous_;
};

// Made on first use and freed when the library is unloaded, so that a host loading and unloading
// the filter for each import leaks nothing.
class Utf8LocaleHolder {
 public:
  Utf8LocaleHolder() {
    value_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (value_ == locale_t(0)) value_ = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
  }
  ~Utf8LocaleHolder() {
    if (value_ != locale_t(0)) freelocale(value_);
  }
  Utf8LocaleHolder(const Utf8LocaleHolder&) = delete;
  Utf8LocaleHolder& operator=(const Utf8LocaleHolder&) = delete;
  locale_t value() const { return value_; }

 private:
  locale_t value_;
};

locale_t Utf8Locale() {
  static const Utf8LocaleHolder utf8;
  return utf8.value();
}

char Upper(char c) {
  return AsciiUpper(c);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// An entry's path as the catalog's 8-bit text (code page 437) without "/" or "./" in front or
// "/" behind, split into its folder and its name.
struct EntryPath {
  std::string folder;
  std::string name;
};

bool TakePath(struct archive_entry* entry, EntryPath* out) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  std::string whole;
  if (utf8 != nullptr) {
    // Code page 437 spends one byte on a character, never more than UTF-8 does.
    const std::size_t length = std::strlen(utf8);
    whole.resize(length + 1);
    whole.resize(SystemNameToCp437(utf8, whole.data(), length));
  } else {
    // A name the library cannot put into UTF-8 is taken byte for byte.
    const char* raw = archive_entry_pathname(entry);
    whole = raw != nullptr ? raw : "";
  }
  out->folder.clear();
  out->name.clear();
  std::size_t at = 0;
  while (at <= whole.size()) {
    std::size_t end = whole.find('/', at);
    if (end == std::string::npos) end = whole.size();
    const std::string_view part(whole.data() + at, end - at);
    if (!part.empty() && part != ".") {
      if (!out->name.empty()) {
        if (!out->folder.empty()) out->folder += '/';
        out->folder += out->name;
      }
      out->name.assign(part);
    }
    at = end + 1;
  }
  return !out->name.empty();
}

// Regular files are records; folders, links and devices are not. A second name of a file already
// listed (a hard link) is a link.
bool IsRecord(struct archive_entry* entry) {
  return archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
}

// Reads the entry's data as far as `limit` bytes. False when it cannot be read.
bool ReadData(struct archive* a, std::size_t limit, std::string* out) {
  out->clear();
  char block[16 * 1024];
  while (out->size() < limit) {
    const la_ssize_t n = archive_read_data(a, block, sizeof block);
    if (n < 0) return false;
    if (n == 0) break;
    out->append(block, std::min(std::size_t(n), limit - out->size()));
  }
  return true;
}

// The descriptions that a folder's FILES.BBS and DESCRIPT.ION give, by folder and upper-case name.
struct FolderDescriptions {
  std::string bbs;
  std::string descriptIon;
};
using DescriptionMap = std::unordered_map<std::string, FolderDescriptions>;

std::string DescriptionKey(std::string_view folder, std::string_view name) {
  std::string key(folder);
  key += '\0';
  for (char c : name) key += Upper(c);
  return key;
}

struct Gathering {
  DescriptionMap* map;
  const std::string* folder;
  bool bbs;
};

// The first entry of a name with a description gives it; an empty one leaves room for the next.
void Gather(void* context, std::string_view name, std::string_view description) {
  const Gathering& g = *static_cast<const Gathering*>(context);
  if (description.empty()) return;
  FolderDescriptions& d = (*g.map)[DescriptionKey(*g.folder, name)];
  std::string& slot = g.bbs ? d.bbs : d.descriptIon;
  if (slot.empty()) slot.assign(description.substr(0, kImageDescriptWidth));
}

}  // namespace

namespace {
struct ViewSource;
}

struct ImageReader {
  std::string path;
  Source source;
  struct archive* archive = nullptr;
  DescriptionMap descriptions;
  bool ended = false;
  bool damaged = false;
  std::string fault;
  int readError = 0;  // the file could not be read: errno
  EntryPath entryPath;
  std::string data;
  std::unique_ptr<ViewSource> view;  // a file of the image read in place
};

namespace {

bool OpenSource(const char* path, Source* source) {
  source->file = OpenFile(path, OF_READ | OF_SHARE_DENY_NONE);
  if (source->file == HFILE_ERROR) return false;
  source->size = FileSizeOf(path);
  source->position = 0;
  source->error = 0;
  return true;
}

struct archive* OpenArchive(Source* source) {
  struct archive* a = archive_read_new();
  if (a == nullptr) return nullptr;
  SupportFormats(a, true);
  archive_read_set_callback_data(a, source);
  archive_read_set_read_callback(a, SourceRead);
  archive_read_set_skip_callback(a, SourceSkip);
  archive_read_set_seek_callback(a, SourceSeek);
  if (archive_read_open1(a) != ARCHIVE_OK) {
    archive_read_free(a);
    return nullptr;
  }
  return a;
}

// The first pass: every folder's FILES.BBS and DESCRIPT.ION. A fault part way leaves what was
// gathered before it; the second pass meets the same fault and reports it. False when not even
// the first entry can be read: the file is no image or archive the library knows.
bool GatherDescriptions(ImageReader& reader) {
  Source& source = reader.source;
  if (!OpenSource(reader.path.c_str(), &source)) return false;
  struct archive* a = OpenArchive(&source);
  // A file that cannot be read is not taken for one of no known format.
  bool readable = a != nullptr || source.error != 0;
  for (int index = 0; a != nullptr; ++index) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      readable = index > 0 || source.error != 0;
      break;
    }
    if (!IsRecord(entry) || !TakePath(entry, &reader.entryPath)) continue;
    const std::string_view name = reader.entryPath.name;
    const bool bbs = SameName(name, "FILES.BBS");
    if (!bbs && !SameName(name, "DESCRIPT.ION")) continue;
    if (!ReadData(a, kDescriptionFileLimit, &reader.data)) continue;
    Gathering g{&reader.descriptions, &reader.entryPath.folder, bbs};
    if (bbs) {
      BbsForEachEntry(reader.data, &g, Gather);
    } else {
      ForEachDescriptIonEntry(reader.data, &g, Gather);
    }
  }
  if (a != nullptr) archive_read_free(a);
  CloseFile(source.file);
  source.file = HFILE_ERROR;
  // A description file that could not be read would leave its folder's records without their
  // descriptions: the import fails at its first record instead.
  reader.readError = source.error;
  return readable;
}

// An archive inside the image, read as a stream out of the image's own reader.
struct InnerSource {
  struct archive* outer;
  std::int64_t taken;
};

la_ssize_t InnerRead(struct archive* inner, void* context, const void** block) {
  InnerSource& source = *static_cast<InnerSource*>(context);
  for (;;) {
    if (source.taken >= kInnerByteLimit) return 0;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(source.outer, block, &size, &offset);
    if (r == ARCHIVE_EOF) return 0;
    if (r < ARCHIVE_WARN) {
      archive_set_error(inner, EIO, "the file cannot be read out of the image");
      return -1;
    }
    if (size == 0) continue;
    source.taken += la_int64_t(size);
    return la_ssize_t(size);
  }
}

// The archive `inner` has been opened on: the description in the FILE_ID.DIZ at its top, or else
// in its DESC.SDI; empty when it has neither. `inner` is freed. False when the archive could not
// be read to its end without finding a FILE_ID.DIZ.
bool SearchInner(ImageReader& reader, struct archive* inner, char* out) {
  std::string sdi;
  EntryPath path;
  bool whole = false;
  for (int count = 0; count < kInnerEntryLimit; ++count) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(inner, &entry);
    whole = r == ARCHIVE_EOF;
    if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) break;
    if (!IsRecord(entry) || !TakePath(entry, &path) || !path.folder.empty()) continue;
    const bool diz = SameName(path.name, "FILE_ID.DIZ");
    if (!diz && (!sdi.empty() || !SameName(path.name, "DESC.SDI"))) continue;
    if (!ReadData(inner, kDizLimit, &reader.data)) continue;
    if (!diz) {
      sdi = reader.data;
      continue;
    }
    if (DizDescription(reader.data, out) > 0) {
      whole = true;
      break;
    }
  }
  archive_read_free(inner);
  if (out[0] == '\0' && !sdi.empty()) DizDescription(sdi, out);
  return whole;
}

// A file that lies in the image file as it is, in one piece (an ISO 9660 image's files, an
// uncompressed tar's), read in place: the library then seeks inside it as in a file of its own,
// so a ZIP's FILE_ID.DIZ is found through its central directory without reading the rest, and a
// 7-Zip file can be read at all.
struct ViewSource {
  Source* image;
  std::int64_t start;
  std::int64_t size;
  std::int64_t at;
  // Archives are told apart by their first bytes, and a ZIP is read from its end (its central
  // directory) and then at its members, most often the first one: the first and the last few
  // kilobytes are each read once and kept.
  struct Piece {
    std::int64_t from = -1;
    long length = 0;
  } head, tail;
  char headBytes[4 * 1024];
  char tailBytes[16 * 1024];
  char buffer[8 * 1024];
};

bool ReadPiece(ViewSource& view, char* into, long want, std::int64_t from, long* got) {
  errno = 0;
  // Read at its place, past the file layer's read-ahead: the image's own reader keeps its position.
  *got = ReadFileAt(view.image->file, into, want, long(view.start + from));
  if (*got >= 0) return true;
  view.image->error = errno != 0 ? errno : EIO;
  return false;
}

// Serves `at` from a kept piece, reading the piece first when it has not been read: false when
// `at` lies outside what the piece holds (a short read leaves it shorter than asked).
bool FromPiece(ViewSource& view, ViewSource::Piece& piece, char* bytes, long want, std::int64_t from,
               const void** block, long* n, bool* read) {
  if (piece.from < 0) {
    *read = ReadPiece(view, bytes, want, from, &piece.length);
    if (!*read) return true;
    piece.from = from;
  }
  if (view.at < piece.from || view.at >= piece.from + piece.length) return false;
  *block = bytes + (view.at - piece.from);
  *n = long(piece.from + piece.length - view.at);
  return true;
}

la_ssize_t ViewRead(struct archive* a, void* context, const void** block) {
  ViewSource& view = *static_cast<ViewSource*>(context);
  if (view.at >= view.size) return 0;
  const std::int64_t rest = view.size - view.at;
  long n = 0;
  bool read = true;
  const std::int64_t tailFrom = std::max<std::int64_t>(0, view.size - std::int64_t(sizeof view.tailBytes));
  // A file no bigger than the tail piece is read in one go.
  bool served = false;
  if (view.at >= tailFrom) {
    served = FromPiece(view, view.tail, view.tailBytes, long(view.size - tailFrom), tailFrom, block, &n, &read);
  } else if (view.at < std::int64_t(sizeof view.headBytes)) {
    served = FromPiece(view, view.head, view.headBytes, long(std::min<std::int64_t>(sizeof view.headBytes, view.size)),
                       0, block, &n, &read);
  }
  if (!served) {
    read = ReadPiece(view, view.buffer, long(std::min<std::int64_t>(sizeof view.buffer, rest)), view.at, &n);
    *block = view.buffer;
  }
  if (!read) {
    if (a != nullptr) archive_set_error(a, view.image->error, "The image cannot be read: %s", std::strerror(view.image->error));
    return -1;
  }
  if (n <= 0) return 0;  // the image file ends early
  view.at += n;
  return n;
}

la_int64_t ViewSkip(struct archive*, void* context, la_int64_t request) {
  ViewSource& view = *static_cast<ViewSource*>(context);
  if (request > view.size - view.at) request = view.size - view.at;
  if (request <= 0) return 0;
  view.at += request;
  return request;
}

la_int64_t ViewSeek(struct archive*, void* context, la_int64_t offset, int whence) {
  ViewSource& view = *static_cast<ViewSource*>(context);
  const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? view.at : view.size;
  const std::int64_t to = base + offset;
  if (to < 0 || to > view.size) return ARCHIVE_FATAL;
  view.at = to;
  return to;
}

// Where the current entry's bytes start in the image file, when they lie there as they are and in
// one piece; -1 otherwise. Past a header the reader stands at the entry's first byte, which for
// these formats without a compression filter is its offset in the file.
std::int64_t InPlaceOffset(const ImageReader& reader, struct archive_entry* entry) {
  struct archive* a = reader.archive;
  if (archive_filter_count(a) != 1 || !archive_entry_size_is_set(entry)) return -1;
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  // An ISO 9660 extent holds less than 4 GiB; a bigger file is in several.
  const bool inPlace = (format == ARCHIVE_FORMAT_ISO9660 && archive_entry_size(entry) < (std::int64_t(1) << 32)) ||
                       (format == ARCHIVE_FORMAT_TAR && archive_entry_sparse_count(entry) == 0);
  if (!inPlace) return -1;
  const std::int64_t offset = archive_filter_bytes(a, 0);
  if (offset < 0 || reader.source.size < 0 || offset + archive_entry_size(entry) > reader.source.size) return -1;
  return offset;
}

// The description inside the file the current entry holds, when it is an archive: read in place
// when it can be, else as a stream out of the image's own reader.
void InnerDescription(ImageReader& reader, struct archive_entry* entry, char* out) {
  out[0] = '\0';
  const std::int64_t offset = InPlaceOffset(reader, entry);
  if (offset >= 0) {
    reader.view->image = &reader.source;
    reader.view->start = offset;
    reader.view->size = archive_entry_size(entry);
    reader.view->head = {};
    reader.view->tail = {};
    ViewSource& view = *reader.view;
    // The library tests a file against every format it is given: a file that starts as a ZIP does
    // is first tried as one alone, read member by member from the front (in place, the library
    // steps over each member's data without reading it; the FILE_ID.DIZ is most often the first
    // member). Only a ZIP that cannot be read that way to its end is read again through its
    // central directory. A disc image inside the image is looked for only once the file
    // is no other archive: the test for one reads its first 48 KiB, the others a few bytes.
    enum Kinds { kZip, kArchives, kDiscImage };
    const void* first = nullptr;
    view.at = 0;
    unsigned char head[8] = {};
    const la_ssize_t got = ViewRead(nullptr, &view, &first);
    if (got > 0) std::memcpy(head, first, std::min<std::size_t>(sizeof head, std::size_t(got)));
    if (reader.source.error != 0) return;
    const bool zipLike = got >= 4 && std::memcmp(head, "PK\3\4", 4) == 0;
    // An ISO 9660 image holds its volume descriptors past its first 32 KiB.
    const bool discSized = view.size >= 32 * 1024 + 2 * 2048;
    for (const Kinds kinds : {kZip, kArchives, kDiscImage}) {
      if ((kinds == kZip && !zipLike) || (kinds == kDiscImage && !discSized)) continue;
      view.at = 0;
      struct archive* inner = archive_read_new();
      if (inner == nullptr) return;
      if (kinds == kZip) {
        archive_read_support_format_zip_streamable(inner);
        archive_read_set_options(inner, "zip:hdrcharset=CP437");
      } else if (kinds == kDiscImage) {
        archive_read_support_format_iso9660(inner);
      } else {
        SupportFormats(inner, true, false);
      }
      archive_read_set_callback_data(inner, &view);
      archive_read_set_read_callback(inner, ViewRead);
      archive_read_set_skip_callback(inner, ViewSkip);
      archive_read_set_seek_callback(inner, ViewSeek);
      if (archive_read_open1(inner) == ARCHIVE_OK) {
        if (SearchInner(reader, inner, out) || kinds != kZip || reader.source.error != 0) return;
        out[0] = '\0';
        continue;
      }
      archive_read_free(inner);
      if (reader.source.error != 0) return;
    }
    // A file that Rock Ridge keeps compressed (zisofs) is an archive only once the image's reader
    // has unpacked it: only such a file is tried again as a stream.
    static const unsigned char kZisofs[8] = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
    if (got < 8 || std::memcmp(head, kZisofs, 8) != 0) return;
  }
  struct archive* inner = archive_read_new();
  if (inner == nullptr) return;
  SupportFormats(inner, false);
  InnerSource source{reader.archive, 0};
  if (archive_read_open(inner, &source, nullptr, InnerRead, nullptr) == ARCHIVE_OK) {
    SearchInner(reader, inner, out);
  } else {
    archive_read_free(inner);
  }
}

// The description of the current entry, the first there is: its folder's FILES.BBS, its folder's
// DESCRIPT.ION, the FILE_ID.DIZ inside it.
void Describe(ImageReader& reader, struct archive_entry* entry, char* out) {
  const auto found = reader.descriptions.find(DescriptionKey(reader.entryPath.folder, reader.entryPath.name));
  if (found != reader.descriptions.end()) {
    const std::string& text = !found->second.bbs.empty() ? found->second.bbs : found->second.descriptIon;
    CopyCut(text, out, int(kImageDescriptWidth + 1));
    return;
  }
  out[0] = '\0';
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) == 0) return;
  InnerDescription(reader, entry, out);
}

void FormatEntry(ImageReader& reader, struct archive_entry* entry, char* record) {
  char directory[kImageDirectoryWidth + 1];
  ImageDirectory(reader.entryPath.folder, directory);
  char size[kImageSizeWidth + 1] = "";
  if (archive_entry_size_is_set(entry)) ImageSize(std::uint64_t(std::max<la_int64_t>(0, archive_entry_size(entry))), size);
  char date[7] = "";
  if (archive_entry_mtime_is_set(entry)) ImageDate(archive_entry_mtime(entry), date);
  char own[kImageDescriptWidth + 1];
  Describe(reader, entry, own);
  char name[kImageNameWidth + 1];
  char descript[kImageDescriptWidth + 1];
  ImageNameAndDescription(reader.entryPath.name, own, name, descript);
  FormatRecord(record, "", directory, name, "", size, "", date, descript);
}

void Damaged(ImageReader& reader) {
  reader.damaged = true;
  reader.readError = reader.source.error;
  const char* why = archive_error_string(reader.archive);
  reader.fault = why != nullptr && why[0] != '\0' ? why : "The image is damaged.";
}

}  // namespace

ImageReader* OpenImage(const char* path, std::int64_t* size) {
  Utf8Scope utf8(Utf8Locale());
  *size = FileSizeOf(path);
  auto* reader = new ImageReader;
  reader->view = std::make_unique<ViewSource>();
  reader->path = path;
  if (!GatherDescriptions(*reader) || !OpenSource(path, &reader->source)) {
    delete reader;
    return nullptr;
  }
  if (reader->readError != 0) {
    reader->damaged = true;
    return reader;
  }
  reader->archive = OpenArchive(&reader->source);
  if (reader->archive == nullptr) {
    if (reader->source.error != 0) {
      // Told at the first read, as the other filters tell a listing that cannot be read.
      reader->damaged = true;
      reader->readError = reader->source.error;
      return reader;
    }
    CloseFile(reader->source.file);
    delete reader;
    return nullptr;
  }
  return reader;
}

ImageStep ReadImageRecord(ImageReader* reader, char* record) {
  if (reader->damaged) return reader->readError != 0 ? ImageStep::kReadError : ImageStep::kDamaged;
  if (reader->ended) return ImageStep::kEnd;
  Utf8Scope utf8(Utf8Locale());
  for (int retries = 0;;) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(reader->archive, &entry);
    if (r == ARCHIVE_EOF && reader->source.error == 0) {
      reader->ended = true;
      return ImageStep::kEnd;
    }
    // An end that a failed read brought about (the library may take a file it cannot read for an
    // empty one) is no end.
    if (r == ARCHIVE_EOF) {
      reader->damaged = true;
      reader->readError = reader->source.error;
      return ImageStep::kReadError;
    }
    if (r == ARCHIVE_RETRY && ++retries < 100) continue;
    if (r < ARCHIVE_WARN) {
      Damaged(*reader);
      return reader->readError != 0 ? ImageStep::kReadError : ImageStep::kDamaged;
    }
    if (!IsRecord(entry) || !TakePath(entry, &reader->entryPath)) continue;
    FormatEntry(*reader, entry, record);
    if (reader->source.error != 0) {
      // The file could not be read while its description was looked for: its record would lack
      // one for no reason the image gives, so it is not delivered, and the import fails here.
      reader->damaged = true;
      reader->readError = reader->source.error;
      return ImageStep::kReadError;
    }
    return ImageStep::kRecord;
  }
}

const char* ImageFault(const ImageReader* reader) {
  return reader->fault.c_str();
}

int ImageReadError(const ImageReader* reader) {
  return reader->readError;
}

std::int64_t ImagePosition(const ImageReader* reader) {
  const std::int64_t size = reader->source.size;
  // Read to its end, the whole image has been read, whatever lay past its last file.
  if (reader->ended && size >= 0) return size;
  if (size >= 0 && reader->source.position > size) return size;
  return reader->source.position;
}

bool CloseImage(ImageReader* reader) {
  bool closed = true;
  {
    Utf8Scope utf8(Utf8Locale());
    if (reader->archive != nullptr) closed = archive_read_free(reader->archive) == ARCHIVE_OK;
  }
  if (reader->source.file != HFILE_ERROR && CloseFile(reader->source.file) != 0) closed = false;
  delete reader;
  return closed;
}
