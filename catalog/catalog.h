// The catalog database: a dBase III table with a fixed eight-field schema, the directory list
// beside it, and the three work blocks every search, display and report works in. This module
// opens, validates, creates and appends to catalog files and reads fields out of the record
// buffers; it keeps the header and descriptor table of the catalog opened last as program-wide
// state. It shows no window and knows nothing of searches, imports or reports.
#pragma once

#include "platform/types.h"

// ---- The dBase III file --------------------------------------------------------------------------
// A 32-byte header, one 32-byte descriptor per field, a 0x0D terminator, then the records: each a
// status byte and the fields' bytes one after the other, with no separators. Numbers are
// little-endian. Only this module reads or writes these bytes; the others ask the functions below.
//
// The header:
constexpr int kHeaderSize = 32;
constexpr int kHeaderVersion = 0;  // BYTE: 0x03, or 0x83 when a memo file goes with it
// The date of the last update (ours: the index listing's) in three bytes.
constexpr int kHeaderYear = 1;             // BYTE: year - 1900
constexpr int kHeaderMonth = 2;            // BYTE: 1 to 12
constexpr int kHeaderDay = 3;              // BYTE: 1 to 31
constexpr int kHeaderRecordCount = 4;      // DWORD: records the file holds
constexpr int kHeaderLength = 8;           // WORD: header, descriptors and terminator
constexpr int kHeaderRecordLength = 10;    // WORD: status byte and fields
constexpr int kHeaderLanguageDriver = 29;  // BYTE: the code page other readers decode with
// Each field descriptor:
constexpr int kDescriptorSize = 32;
constexpr int kDescriptorName = 0;  // 11 bytes: the name, ended by 0x00 unless it takes all 11
constexpr int kDescriptorNameSize = 11;
constexpr int kDescriptorType = 11;      // BYTE: 'C' for character fields
constexpr int kDescriptorLength = 16;    // BYTE: the field's width in bytes
constexpr int kDescriptorDecimals = 17;  // BYTE: 0 for character fields
// The header length of a file with `fields` fields.
constexpr int HeaderLengthFor(int fields) {
  return kHeaderSize + kDescriptorSize * fields + 1;
}

// ---- The catalog schema ---------------------------------------------------------------------------
constexpr int kCatalogFieldCount = 8;
// Field widths in schema order: Drive, Directory, Name, Version, Size, Type, Date, Descript.
constexpr int kCatalogFieldLengths[kCatalogFieldCount] = {4, 20, 12, 3, 7, 1, 6, 64};
constexpr int kCatalogRecordLength = 118;  // status byte + 117 bytes of fields
constexpr int kCatalogHeaderLength = HeaderLengthFor(kCatalogFieldCount);
// Where the Directory field lies in a record of the schema (the status byte is at 0).
constexpr int kCatalogDirectoryOffset = 1 + kCatalogFieldLengths[0];
constexpr int kCatalogDirectoryLength = kCatalogFieldLengths[1];

constexpr int kWorkBlockSize = 60000;
constexpr int kDescriptorBlockSize = 640;
constexpr int kMaxDescriptors = 20;
constexpr int kMaxHits = 500;

// Field indices of the catalog schema.
enum CatalogField : int {
  FIELD_DRIVE = 0,
  FIELD_DIRECTORY = 1,
  FIELD_NAME = 2,
  FIELD_VERSION = 3,
  FIELD_SIZE = 4,
  FIELD_TYPE = 5,
  FIELD_DATE = 6,
  FIELD_DESCRIPT = 7,
};

// The descriptor template of the schema: eight descriptors and a ninth whose length byte is 0,
// which ends the template and is not written.
extern const BYTE kCatalogSchema[kCatalogFieldCount + 1][kDescriptorSize];

// The work blocks, owned by whoever runs the program (the main window, or the batch program):
// allocated once, in the order scan buffer, results buffer, descriptor block.
extern HGLOBAL g_hScanBuffer;
extern HGLOBAL g_hResultsBuffer;
extern HLOCAL g_hDescriptorBlock;
void AllocateWorkBlocks();
void FreeWorkBlocks();  // results buffer, scan buffer, descriptor block, each if it exists

// The in-memory state of the catalog opened last.
struct CatalogState {
  BYTE header[kHeaderSize];  // as in the file
  int fieldCount;            // from the header length
  long recordsPerChunk;      // 60000 / record length, 1 when that is 0
};
const CatalogState& CatalogOpenedLast();
DWORD CatalogRecordCount();         // from the in-memory header
WORD CatalogRecordLength();         // from the in-memory header
WORD CatalogHeaderLength();         // from the in-memory header: where the first record starts
int CatalogFieldLength(int field);  // from the descriptor table; 0 past the last field

// The header's date, the index listing's for our catalogs: the year in full, month and day as
// stored (a foreign file's may be out of range).
struct CatalogDate {
  int year;
  int month;
  int day;
};
CatalogDate CatalogIndexDate();
// A date as the information dialog (and the batch program's `info`) shows it: month/day/year, the
// year counted from 1900 as the header keeps it, so 2001 shows as 101. Cut to fit destSize bytes.
void FormatCatalogDate(int year, int month, int day, char* dest, int destSize);

// One field of the catalog opened last, from its descriptor: the name without its padding (the
// file's bytes, code page 437) and the width.
struct CatalogFieldInfo {
  char name[kDescriptorNameSize + 1];
  int length;
};
// FALSE past the last field or when the descriptor block cannot be read.
BOOL CatalogFieldAt(int field, CatalogFieldInfo* info);

// The Directory field of one record string of the schema (as a filter hands it over): *start
// points at it and the result is its length, trailing spaces included, or fewer bytes when the
// string ends before the field does. No byte past the string's NUL (or past maxLength) is read.
int RecordDirectory(const char* record, int maxLength, const char** start);

constexpr HFILE kCatalogCannotOpen = -1;
constexpr HFILE kCatalogNoWorkBlock = -2;
// Opens a catalog: for update exclusive read/write, otherwise shared read-only. The handle stands
// at the first record. -1: cannot open, or not a catalog a search can read safely; -2: a work
// block is missing.
HFILE OpenCatalog(const char* path, BOOL forUpdate);
// Creates (replacing) a catalog from a descriptor template, dated by the index listing's
// last modification. The handle stands after the header. -1 when the file cannot be created.
HFILE CreateCatalog(const char* path, const BYTE (*descriptorTemplate)[kDescriptorSize],
                    const char* indexPath);
// The same in a file just made for it (CreateNewFile, CreateReplacementFile): takes the handle, and
// closes it when the header cannot be written.
HFILE CreateCatalogIn(HFILE file, const BYTE (*descriptorTemplate)[kDescriptorSize], const char* indexPath);
// Appends one catalog record string whose length must equal the record length. 1 written,
// 0 refused or failed (a partial write is cut back, so the file stays aligned).
BOOL AppendRecord(HFILE catalog, const char* record);
// Rewrites the header's record count. Returns 1 when it was written.
BOOL WriteRecordCount(HFILE catalog, DWORD count);

// Appending in blocks, as the import does. The header's record count is the commit point: a
// reader trusts it, so an append starts right after the last record that is both counted and
// whole, and whatever lies past it (records of a run that was killed before it counted them, a
// partial record, a trailing 0x1A) is cut away first. Records wait in a block of about 256 KiB;
// each block is written whole and then the count is rewritten to cover it, so a run that is
// killed loses at most the block it was filling. One append runs at a time, program-wide.
//
// Starts appending to a catalog just opened for update or just created (the handle standing at
// the first record). *count: the records kept, which the appended ones add to. FALSE when the
// file cannot be cut back (CatalogWriteError tells why).
BOOL BeginAppend(HFILE catalog, DWORD* count);
enum AppendResult : int {
  kRecordQueued = 1,       // taken (it reaches the disk with its block)
  kRecordRefused = 0,      // not of the record length: nothing changes
  kRecordWriteFailed = -1  // a block could not be written: the append is over
};
// Takes one catalog record string; a full block is written (and counted) before it.
AppendResult QueueRecord(const char* record);
enum CommitResult : int { kCommitted = 0, kRecordsNotWritten, kCountNotWritten };
// Writes the waiting records and rewrites the count. After kRecordsNotWritten the records that
// reached the disk whole are kept and counted (the rest are cut off again).
CommitResult CommitRecords();
// Called each time waiting records have reached the file and before the count is rewritten to
// cover them, so that what goes with them (the directory list) is on disk first. Null: none.
void SetBeforeCountHook(void (*hook)(void* context), void* context);
// Called with the records of each block as they reach the file whole, in order, and the offset in
// the file where they start (the index beside the catalog is made from them). Null: none.
void SetRecordsWrittenHook(void (*hook)(void* context, long offset, const BYTE* records, long count), void* context);
// Records stored and counted so far, those kept at BeginAppend included.
DWORD CommittedRecordCount();
// The system's error number of the last failed write or cut of the append (0: none).
int CatalogWriteError();
// The system's error number when the last OpenCatalog or CreateCatalog failed to open the file
// (0: the file opened but is not a catalog this program can read).
int CatalogOpenError();
// The system's error number of the first read of the catalog opened last that failed (0: none):
// a search or a display that stopped short of the count tells a damaged disk from a short file by
// it. Cleared by OpenCatalog.
int CatalogReadError();
// Returns 1 when the file was closed without error.
BOOL CloseCatalog(HFILE catalog);

// Copies field `field` of record `slot` of a work block (scan or results buffer) into dest
// (at least field length + 1 bytes; 256 always suffices), stopping before a 0x00 byte. The
// results buffer is read through the layout it was filled with.
void GetField(HGLOBAL block, WORD slot, int field, char* dest);
// Copies one record from scan-buffer slot a to results-buffer slot b.
void CopyHitRecord(int scanSlot, int resultsSlot);
// How many records the results buffer holds for the current layout (500, or fewer for records
// longer than 120 bytes).
int ResultsCapacity();

// The catalog path with the extension of its file name replaced by "." + extension (a name
// without one gets it appended). Only the file name's dot counts: a dotted folder (v1.2/cat)
// keeps its name, and a name that starts with its only dot (.cat) has no extension. dest holds
// destSize bytes; the result is cut to fit. Returns dest.
char* ChangeExtension(const char* path, char* dest, int destSize, const char* extension);
// The directory list beside a catalog: its path with the extension "dir" (main.dbf ->
// main.dir). The import loop writes it, the main window reads it and report scripts may not
// write over it; this is the one place that names it. dest holds destSize bytes; returns dest.
char* DirectoryListPath(const char* catalogPath, char* dest, int destSize);
