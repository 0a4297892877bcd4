// The catalog database: the dBase III file format with the fixed eight-field schema, opening and
// validating a catalog, creating one, appending records and rewriting the count, and reading
// fields out of the scan and results buffers. Owns the in-memory state of the catalog opened last
// and the layout the results buffer was filled with. Knows nothing of windows, searches, imports
// or reports; the work blocks are allocated here but owned by whoever runs the program.
#include "catalog/catalog.h"

#include "catalog/catalog_layout.h"
#include "platform/files.h"
#include "platform/memory.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr BYTE kVersionPlain = 0x03;
constexpr BYTE kVersionWithMemo = 0x83;
constexpr BYTE kHeaderTerminator = 0x0D;
// Every catalog we make says code page 437 in its language-driver byte, so that other dBase
// readers decode it without being told; reading takes every catalog as code page 437 whatever
// this byte says.
constexpr BYTE kLanguageDriverCp437 = 0x01;
constexpr BYTE kCharacterField = 'C';
constexpr int kMinCatalogFields = 8;  // search, details and reports address fields 0 to 7
constexpr long kAppendBlockSize = 256 * 1024;

}  // namespace

// Each descriptor: the name followed by zero bytes up to its eleventh byte (other dBase readers
// show a space-filled name with its padding), type "C", a zero data address, the length, decimal
// count 0, and 14 reserved spaces.
#define VANTRO_FIELD_TAIL(length)                                                                        \
  0, kCharacterField, 0, 0, 0, 0, length, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', \
      ' ', ' '

const BYTE kCatalogSchema[kCatalogFieldCount + 1][kDescriptorSize] = {
    {'D', 'r', 'i', 'v', 'e', 0, 0, 0, 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_DRIVE])},
    {'D', 'i', 'r', 'e', 'c', 't', 'o', 'r', 'y', 0,
     VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_DIRECTORY])},
    {'N', 'a', 'm', 'e', 0, 0, 0, 0, 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_NAME])},
    {'V', 'e', 'r', 's', 'i', 'o', 'n', 0, 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_VERSION])},
    {'S', 'i', 'z', 'e', 0, 0, 0, 0, 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_SIZE])},
    {'T', 'y', 'p', 'e', 0, 0, 0, 0, 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_TYPE])},
    {'D', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_DATE])},
    {'D', 'e', 's', 'c', 'r', 'i', 'p', 't', 0, 0, VANTRO_FIELD_TAIL(kCatalogFieldLengths[FIELD_DESCRIPT])},
    // Ends the template and is never written.
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', VANTRO_FIELD_TAIL(0)},
};

#undef VANTRO_FIELD_TAIL

namespace {

constexpr int SchemaRecordLength() {
  int length = 1;  // the status byte
  for (int field : kCatalogFieldLengths) length += field;
  return length;
}
static_assert(SchemaRecordLength() == kCatalogRecordLength, "the schema's widths make the record");
static_assert(kCatalogFieldCount == kMinCatalogFields, "a catalog of ours is one a search can read");

}  // namespace

HGLOBAL g_hScanBuffer = 0;
HGLOBAL g_hResultsBuffer = 0;
HLOCAL g_hDescriptorBlock = 0;

namespace {

// Nothing opened yet: a zero header, which gives one record per chunk and no fields.
CatalogState g_state = {{}, 0, 1};
RecordLayout g_scanLayout = {};
// The layout of the records in the results buffer, taken when a hit is copied there, so that
// the details and reports of the hits shown never depend on what was opened since.
RecordLayout g_resultsLayout = {};
unsigned g_layoutGeneration = 0;
unsigned g_resultsGeneration = ~0u;
int g_openError = 0;
// The first read error since the catalog was opened; the scan's threads may set it at once.
std::atomic<int> g_readError{0};

void NoteReadError(int error) {
  int none = 0;
  g_readError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// The append under way: its block of waiting records and the commit point, the offset right
// after the last record the header counts.
struct AppendState {
  HFILE file;
  WORD recordLength;
  long blockCapacity;  // bytes of whole records that fit the block
  long waiting;        // bytes waiting in the block
  long committedEnd;
  DWORD committed;
  int error;
};
AppendState g_append = {-1, 0, 0, 0, 0, 0, 0};
BYTE g_appendBlock[kAppendBlockSize];
void (*g_beforeCount)(void*) = nullptr;
void (*g_written)(void*, long, const BYTE*, long) = nullptr;
void* g_writtenContext = nullptr;
void* g_beforeCountContext = nullptr;

WORD ReadWord(const BYTE* p) {
  return WORD(p[0] | (p[1] << 8));
}
DWORD ReadDword(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
void PutWord(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void PutDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

HFILE Refuse(HFILE file, HFILE result) {
  CloseFile(file);
  // A file that could not be read is no foreign file: the read error is the cause.
  g_openError = g_readError.load();
  return result;
}

int ErrorOr(int error, int otherwise) {
  return error != 0 ? error : otherwise;
}

// Writes the waiting records at the commit point. A write that stores only part of them keeps the
// whole records among what was stored and cuts the rest off again, so the file never holds a
// partial record past the commit point.
bool WriteWaitingRecords() {
  AppendState& a = g_append;
  if (a.waiting == 0) return true;
  assert(a.waiting % a.recordLength == 0 && a.waiting <= a.blockCapacity);  // whole records only
  errno = 0;
  const long put = WriteFile(a.file, g_appendBlock, a.waiting);
  const int writeError = errno;
  const long stored = put > 0 ? put : 0;
  const long whole = stored - stored % a.recordLength;
  const bool complete = put == a.waiting;
  if (!complete) {
    a.error = ErrorOr(writeError, EIO);
    if (stored != whole) TruncateFile(a.file, a.committedEnd + whole);
  }
  const long at = a.committedEnd;
  a.committedEnd += whole;
  a.committed += DWORD(whole / a.recordLength);
  a.waiting = 0;
  if (g_written != nullptr && whole > 0) g_written(g_writtenContext, at, g_appendBlock, whole / a.recordLength);
  return complete;  // CommitRecords puts the handle back at the commit point after the count
}

}  // namespace

BOOL BeginAppend(HFILE catalog, DWORD* count) {
  AppendState& a = g_append;
  a = AppendState{-1, 0, 0, 0, 0, 0, 0};
  if (catalog < 0 || count == nullptr) return FALSE;
  const WORD recordLength = CatalogRecordLength();
  errno = 0;
  const long start = SeekFile(catalog, 0, FILE_CURRENT);
  const long size = SeekFile(catalog, 0, FILE_END);
  if (start < 0 || size < start) {
    a.error = ErrorOr(errno, EIO);
    return FALSE;
  }
  const long whole = recordLength != 0 ? (size - start) / recordLength : 0;
  const DWORD counted = CatalogRecordCount();
  const DWORD kept = DWORD(whole) < counted ? DWORD(whole) : counted;
  const long end = start + long(kept) * recordLength;
  if (size > end && !TruncateFile(catalog, end)) {
    a.error = ErrorOr(errno, EIO);
    return FALSE;
  }
  SeekFile(catalog, end, FILE_BEGIN);
  a.file = catalog;
  a.recordLength = recordLength;
  a.blockCapacity = recordLength != 0 ? kAppendBlockSize - kAppendBlockSize % recordLength : 0;
  a.committedEnd = end;
  a.committed = kept;
  *count = kept;
  return TRUE;
}

AppendResult QueueRecord(const char* record) {
  AppendState& a = g_append;
  if (a.file < 0 || a.error != 0) return kRecordWriteFailed;
  if (record == nullptr || a.recordLength == 0 || std::strlen(record) != a.recordLength)
    return kRecordRefused;
  if (a.waiting + a.recordLength > a.blockCapacity && CommitRecords() != kCommitted)
    return kRecordWriteFailed;
  std::memcpy(g_appendBlock + a.waiting, record, a.recordLength);
  a.waiting += a.recordLength;
  assert(a.waiting <= a.blockCapacity);
  return kRecordQueued;
}

CommitResult CommitRecords() {
  AppendState& a = g_append;
  if (a.file < 0) return kRecordsNotWritten;
  const long countedEnd = a.committedEnd;
  const DWORD counted = a.committed;
  const bool recordsWritten = WriteWaitingRecords();
  // What goes with the records (the directory list) reaches its file before the count covers them.
  if (g_beforeCount != nullptr) g_beforeCount(g_beforeCountContext);
  // The count is rewritten whatever became of the records, so it always covers those kept.
  errno = 0;
  const bool countWritten = WriteRecordCount(a.file, a.committed) != FALSE;
  if (!countWritten && a.error == 0) a.error = ErrorOr(errno, EIO);
  // The count on disk is still the one before: the records it does not cover go again, so the
  // file holds exactly what its header says (a truncation needs no room on a full disk).
  if (!countWritten && a.committedEnd > countedEnd && TruncateFile(a.file, countedEnd)) {
    a.committedEnd = countedEnd;
    a.committed = counted;
    // A write that stored part of the four bytes before it failed would leave a count that is
    // neither; the old one is written back, as far as the disk still lets us.
    WriteRecordCount(a.file, counted);
  }
  // The commit point moves by whole records, in step with the count, and nothing waits any more.
  assert(a.committedEnd - countedEnd == long(a.committed - counted) * long(a.recordLength));
  assert(a.waiting == 0);
  SeekFile(a.file, a.committedEnd, FILE_BEGIN);
  if (!recordsWritten) return kRecordsNotWritten;
  return countWritten ? kCommitted : kCountNotWritten;
}

void SetBeforeCountHook(void (*hook)(void* context), void* context) {
  g_beforeCount = hook;
  g_beforeCountContext = context;
}

void SetRecordsWrittenHook(void (*hook)(void* context, long offset, const BYTE* records, long count), void* context) {
  g_written = hook;
  g_writtenContext = context;
}

DWORD CommittedRecordCount() {
  return g_append.committed;
}

int CatalogWriteError() {
  return g_append.error;
}

int CatalogOpenError() {
  return g_openError;
}

void CopyRecordField(const BYTE* record, const RecordLayout& layout, int field, char* dest) {
  dest[0] = '\0';
  if (field < 0 || field >= layout.fieldCount) return;
  const BYTE* value = record + layout.offset[field];
  const int length = layout.length[field];
  int n = 0;
  while (n < length && value[n] != 0x00) {
    dest[n] = char(value[n]);
    ++n;
  }
  dest[n] = '\0';
}

namespace {

// Field access shared by both buffers: bounded by the block, whatever the layout says.
void CopyField(HGLOBAL block, const RecordLayout& layout, WORD slot, int field, char* dest) {
  dest[0] = '\0';
  if (block == 0 || field < 0 || field >= layout.fieldCount || layout.recordLength == 0) return;
  const DWORD offset = DWORD(slot) * layout.recordLength + layout.offset[field];
  const DWORD length = layout.length[field];
  const DWORD size = GlobalSize(block);
  if (offset + length > size) return;
  const BYTE* base = static_cast<const BYTE*>(GlobalLock(block));
  if (base == nullptr) return;
  CopyRecordField(base + DWORD(slot) * layout.recordLength, layout, field, dest);
  GlobalUnlock(block);
}

}  // namespace

// A read that stops short either met the end of the file or an error; asking again tells which
// (a read error comes back as -1, the end as 0), and a passing fault costs nothing.
long ReadCatalogBytes(HFILE catalog, BYTE* dest, long count) {
  long total = 0;
  while (total < count) {
    errno = 0;
    const long got = ReadFile(catalog, dest + total, count - total);
    if (got < 0) NoteReadError(errno);
    if (got <= 0) break;
    total += got;
  }
  return total;
}

long ReadCatalogBytesAt(HFILE catalog, BYTE* dest, long count, long offset) {
  int error = 0;
  const long total = ReadCatalogBytesAhead(catalog, dest, count, offset, &error);
  if (error != 0) NoteReadError(error);
  return total;
}

long ReadCatalogBytesAhead(HFILE catalog, BYTE* dest, long count, long offset, int* error) {
  *error = 0;
  long total = 0;
  while (total < count) {
    errno = 0;
    const long got = ReadFileAt(catalog, dest + total, count - total, offset + total);
    if (got < 0) *error = errno != 0 ? errno : EIO;
    if (got <= 0) break;
    total += got;
  }
  return total;
}

void NoteCatalogReadError(int error) {
  NoteReadError(error);
}

int CatalogReadError() {
  return g_readError.load();
}

const RecordLayout& ScanLayout() {
  return g_scanLayout;
}

void AllocateWorkBlocks() {
  g_hScanBuffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kWorkBlockSize);
  g_hResultsBuffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kWorkBlockSize);
  g_hDescriptorBlock = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, kDescriptorBlockSize);
}

void FreeWorkBlocks() {
  if (g_hResultsBuffer != 0) GlobalFree(g_hResultsBuffer);
  if (g_hScanBuffer != 0) GlobalFree(g_hScanBuffer);
  if (g_hDescriptorBlock != 0) LocalFree(g_hDescriptorBlock);
  g_hResultsBuffer = g_hScanBuffer = g_hDescriptorBlock = 0;
}

const CatalogState& CatalogOpenedLast() {
  return g_state;
}
DWORD CatalogRecordCount() {
  return ReadDword(g_state.header + kHeaderRecordCount);
}
WORD CatalogRecordLength() {
  return ReadWord(g_state.header + kHeaderRecordLength);
}
WORD CatalogHeaderLength() {
  return ReadWord(g_state.header + kHeaderLength);
}
int CatalogFieldLength(int field) {
  if (field < 0 || field >= g_scanLayout.fieldCount) return 0;
  return g_scanLayout.length[field];
}

HFILE OpenCatalog(const char* path, BOOL forUpdate) {
  if (path == nullptr) return kCatalogCannotOpen;
  g_readError.store(0);
  const UINT mode = forUpdate ? (OF_READWRITE | OF_SHARE_EXCLUSIVE) : (OF_READ | OF_SHARE_DENY_NONE);
  const HFILE file = OpenFile(path, mode);
  if (file < 0) {
    g_openError = ErrorOr(errno, EIO);
    return kCatalogCannotOpen;
  }

  // A file that is refused leaves the state of the catalog opened before untouched: the detail
  // display and the reports go on reading the hits of that catalog through it.
  BYTE header[kHeaderSize];
  if (ReadCatalogBytes(file, header, kHeaderSize) != kHeaderSize) return Refuse(file, kCatalogCannotOpen);
  const BYTE version = header[kHeaderVersion];
  if (version != kVersionPlain && version != kVersionWithMemo) return Refuse(file, kCatalogCannotOpen);

  // Other dBase III files pass the version test too. Those we cannot read safely (a field index
  // the search needs is missing, the descriptor table would overflow, a chunk could not hold one
  // record, or the record length disagrees with the fields) are refused like a foreign file.
  const int fieldCount = int(ReadWord(header + kHeaderLength) / kDescriptorSize) - 1;
  const WORD recordLength = ReadWord(header + kHeaderRecordLength);
  if (fieldCount < kMinCatalogFields || fieldCount > kMaxDescriptors) return Refuse(file, kCatalogCannotOpen);
  if (recordLength == 0 || recordLength > kWorkBlockSize) return Refuse(file, kCatalogCannotOpen);
  if (g_hScanBuffer == 0 || g_hResultsBuffer == 0 || g_hDescriptorBlock == 0)
    return Refuse(file, kCatalogNoWorkBlock);

  BYTE descriptors[kDescriptorBlockSize];
  const long descriptorBytes = long(kDescriptorSize) * fieldCount;
  if (ReadCatalogBytes(file, descriptors, descriptorBytes) != descriptorBytes)
    return Refuse(file, kCatalogCannotOpen);
  RecordLayout layout = {};
  layout.recordLength = recordLength;
  layout.fieldCount = fieldCount;
  DWORD offset = 1;  // after the status byte
  for (int i = 0; i < fieldCount; ++i) {
    layout.offset[i] = WORD(offset);
    layout.length[i] = descriptors[kDescriptorSize * i + kDescriptorLength];
    offset += layout.length[i];
  }
  if (offset != recordLength) return Refuse(file, kCatalogCannotOpen);
  BYTE terminator;  // its value is not examined, but a file that ends before it is too short
  if (ReadCatalogBytes(file, &terminator, 1) != 1) return Refuse(file, kCatalogCannotOpen);
  // The records start at the header length, as every dBase reader has them: a foreign file may
  // pad its header past the terminator. One without room for the terminator is no header.
  const long headerLength = long(ReadWord(header + kHeaderLength));
  if (headerLength < HeaderLengthFor(fieldCount)) return Refuse(file, kCatalogCannotOpen);
  if (SeekFile(file, headerLength, FILE_BEGIN) != headerLength) return Refuse(file, kCatalogCannotOpen);

  BYTE* table = static_cast<BYTE*>(LocalLock(g_hDescriptorBlock));
  if (table == nullptr) return Refuse(file, kCatalogNoWorkBlock);
  std::memcpy(table, descriptors, size_t(descriptorBytes));
  LocalUnlock(g_hDescriptorBlock);

  std::memcpy(g_state.header, header, kHeaderSize);
  g_state.fieldCount = fieldCount;
  g_state.recordsPerChunk = kWorkBlockSize / recordLength;
  g_scanLayout = layout;
  ++g_layoutGeneration;
  return file;
}

HFILE CreateCatalog(const char* path, const BYTE (*descriptorTemplate)[kDescriptorSize],
                    const char* indexPath) {
  if (path == nullptr || descriptorTemplate == nullptr) return kCatalogCannotOpen;
  errno = 0;
  return CreateCatalogIn(CreateFile(path), descriptorTemplate, indexPath);
}

HFILE CreateCatalogIn(HFILE file, const BYTE (*descriptorTemplate)[kDescriptorSize], const char* indexPath) {
  if (file < 0 || descriptorTemplate == nullptr) {
    g_openError = ErrorOr(errno, EIO);
    if (file >= 0) CloseFile(file);
    return kCatalogCannotOpen;
  }

  LocalDate date = {};
  if (indexPath == nullptr || !FileModifiedLocal(indexPath, &date)) {
    // The listing's time stamp cannot be read: the catalog is dated today, the day it was made,
    // which is the nearest a user can tell about the listing.
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
  }

  int n = 0;
  int sum = 0;
  while (n < kMaxDescriptors && descriptorTemplate[n][kDescriptorLength] != 0)
    sum += descriptorTemplate[n++][kDescriptorLength];

  BYTE header[kHeaderSize] = {};
  header[kHeaderVersion] = kVersionPlain;
  header[kHeaderYear] = BYTE(date.year - 1900);
  header[kHeaderMonth] = BYTE(date.month);
  header[kHeaderDay] = BYTE(date.day);
  PutDword(header + kHeaderRecordCount, 0);
  PutWord(header + kHeaderLength, WORD(HeaderLengthFor(n)));
  PutWord(header + kHeaderRecordLength, WORD(sum + 1));
  header[kHeaderLanguageDriver] = kLanguageDriverCp437;
  std::memcpy(g_state.header, header, kHeaderSize);

  BYTE image[HeaderLengthFor(kMaxDescriptors)];
  const long imageLength = HeaderLengthFor(n);
  std::memcpy(image, header, kHeaderSize);
  std::memcpy(image + kHeaderSize, descriptorTemplate, size_t(kDescriptorSize) * n);
  image[imageLength - 1] = kHeaderTerminator;
  // A header that did not reach the disk makes no catalog: the caller reports a failed creation.
  errno = 0;
  if (WriteFile(file, image, imageLength) != imageLength) {
    const int error = ErrorOr(errno, EIO);
    TruncateFile(file, 0);
    CloseFile(file);
    g_openError = error;
    return kCatalogCannotOpen;
  }
  return file;
}

BOOL AppendRecord(HFILE catalog, const char* record) {
  if (catalog < 0 || record == nullptr) return FALSE;
  const WORD recordLength = CatalogRecordLength();
  if (recordLength == 0 || std::strlen(record) != recordLength) return FALSE;
  const long start = SeekFile(catalog, 0, FILE_CURRENT);
  const long written = WriteFile(catalog, record, recordLength);
  if (written == recordLength) return TRUE;
  // A record that reached the file only in part (a full disk) is taken out again, so the file
  // stays aligned and a count rewritten afterwards never counts half a record.
  if (start >= 0) {
    TruncateFile(catalog, start);
    SeekFile(catalog, start, FILE_BEGIN);
  }
  return FALSE;
}

BOOL WriteRecordCount(HFILE catalog, DWORD count) {
  if (catalog < 0) return FALSE;
  BYTE bytes[4];
  PutDword(bytes, count);
  if (SeekFile(catalog, kHeaderRecordCount, FILE_BEGIN) != kHeaderRecordCount) return FALSE;
  return WriteFile(catalog, bytes, sizeof bytes) == long(sizeof bytes);
}

CatalogDate CatalogIndexDate() {
  const BYTE* header = g_state.header;
  return CatalogDate{1900 + header[kHeaderYear], header[kHeaderMonth], header[kHeaderDay]};
}

void FormatCatalogDate(int year, int month, int day, char* dest, int destSize) {
  if (dest == nullptr || destSize <= 0) return;
  std::snprintf(dest, size_t(destSize), "%02d/%02d/%02d", month, day, year - 1900);
}

BOOL CatalogFieldAt(int field, CatalogFieldInfo* info) {
  if (info == nullptr || field < 0 || field >= g_state.fieldCount) return FALSE;
  const BYTE* table = static_cast<const BYTE*>(LocalLock(g_hDescriptorBlock));
  if (table == nullptr) return FALSE;
  const BYTE* descriptor = table + kDescriptorSize * field;
  const char* name = reinterpret_cast<const char*>(descriptor + kDescriptorName);
  size_t length = strnlen(name, kDescriptorNameSize);
  while (length > 0 && name[length - 1] == ' ') --length;
  std::memcpy(info->name, name, length);
  info->name[length] = '\0';
  info->length = descriptor[kDescriptorLength];
  LocalUnlock(g_hDescriptorBlock);
  return TRUE;
}

int RecordDirectory(const char* record, int maxLength, const char** start) {
  const size_t length = strnlen(record, size_t(maxLength > 0 ? maxLength : 0));
  *start = record + kCatalogDirectoryOffset;
  if (length <= size_t(kCatalogDirectoryOffset)) return 0;
  const size_t rest = length - kCatalogDirectoryOffset;
  return rest < size_t(kCatalogDirectoryLength) ? int(rest) : kCatalogDirectoryLength;
}

BOOL CloseCatalog(HFILE catalog) {
  if (catalog < 0) return FALSE;
  if (g_append.file == catalog) g_append.file = -1;
  return CloseFile(catalog) == 0;
}

void GetField(HGLOBAL block, WORD slot, int field, char* dest) {
  if (dest == nullptr) return;
  const bool results = block != 0 && block == g_hResultsBuffer;
  CopyField(block, results ? g_resultsLayout : g_scanLayout, slot, field, dest);
}

void CopyHitRecord(int scanSlot, int resultsSlot) {
  const RecordLayout& layout = g_scanLayout;
  if (layout.recordLength == 0 || scanSlot < 0 || resultsSlot < 0) return;
  if (scanSlot >= kWorkBlockSize / layout.recordLength || resultsSlot >= ResultsCapacity()) return;
  BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
  if (scan == nullptr) return;
  BYTE* hits = static_cast<BYTE*>(GlobalLock(g_hResultsBuffer));
  if (hits != nullptr) {
    std::memcpy(hits + size_t(resultsSlot) * layout.recordLength,
                scan + size_t(scanSlot) * layout.recordLength, layout.recordLength);
    if (g_resultsGeneration != g_layoutGeneration) {
      g_resultsLayout = layout;
      g_resultsGeneration = g_layoutGeneration;
    }
    GlobalUnlock(g_hResultsBuffer);
  }
  GlobalUnlock(g_hScanBuffer);
}

int ResultsCapacity() {
  const WORD recordLength = g_scanLayout.recordLength;
  if (recordLength == 0) return kMaxHits;
  const int fit = kWorkBlockSize / recordLength;
  return fit < kMaxHits ? fit : kMaxHits;
}

char* ChangeExtension(const char* path, char* dest, int destSize, const char* extension) {
  if (dest == nullptr || destSize <= 0) return dest;
  if (path == nullptr) path = "";
  if (extension == nullptr) extension = "";
  // The whole name is worked out first and then cut to fit, so a short buffer never moves the
  // dot that counts.
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  const char* dot = std::strrchr(name, '.');
  if (dot == name) dot = nullptr;  // .cat is a name, not an extension
  const size_t stem = dot != nullptr ? size_t(dot - path) : std::strlen(path);
  size_t length = 0;
  const auto put = [&](char c) {
    if (length < size_t(destSize) - 1) dest[length++] = c;
  };
  for (size_t i = 0; i < stem; ++i) put(path[i]);
  put('.');
  for (const char* e = extension; *e != '\0'; ++e) put(*e);
  dest[length] = '\0';
  return dest;
}

char* DirectoryListPath(const char* catalogPath, char* dest, int destSize) {
  return ChangeExtension(catalogPath, dest, destSize, "dir");
}
