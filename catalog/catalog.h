// The catalog database: a dBase III table with a fixed eight-field schema, the directory list
// beside it, and the three work blocks every search, display and report works in. This module
// opens, validates, creates and appends to catalog files and reads fields out of the record
// buffers; it keeps the header and descriptor table of the catalog opened last as program-wide
// state. It shows no window and knows nothing of searches, imports or reports.
#pragma once

#include "platform/types.h"

constexpr int kCatalogRecordLength = 118;  // status byte + 117 bytes of fields
constexpr int kCatalogFieldCount = 8;
constexpr int kCatalogHeaderLength = 289;  // 32 * (8 + 1) + 1
constexpr int kWorkBlockSize = 60000;
constexpr int kDescriptorBlockSize = 640;
constexpr int kMaxDescriptors = 20;
constexpr int kMaxHits = 500;

// Field indices of the catalog schema.
enum CatalogField : int {
  FIELD_DRIVE = 0,      // 4
  FIELD_DIRECTORY = 1,  // 20
  FIELD_NAME = 2,       // 12
  FIELD_VERSION = 3,    // 3
  FIELD_SIZE = 4,       // 7
  FIELD_TYPE = 5,       // 1
  FIELD_DATE = 6,       // 6
  FIELD_DESCRIPT = 7,   // 64
};

// The descriptor template of the schema: eight 32-byte descriptors and a ninth whose length
// byte is 0, which ends the template and is not written.
extern const BYTE kCatalogSchema[9][32];

// The work blocks, owned by whoever runs the program (the main window, or the batch program):
// allocated once, in the order scan buffer, results buffer, descriptor block.
extern HGLOBAL g_hScanBuffer;
extern HGLOBAL g_hResultsBuffer;
extern HLOCAL g_hDescriptorBlock;
void AllocateWorkBlocks();
void FreeWorkBlocks();  // results buffer, scan buffer, descriptor block, each if it exists

// The in-memory state of the catalog opened last.
struct CatalogState {
  BYTE header[32];       // as in the file
  int fieldCount;        // header length / 32 - 1
  long recordsPerChunk;  // 60000 / record length, 1 when that is 0
};
const CatalogState& CatalogOpenedLast();
DWORD CatalogRecordCount();         // from the in-memory header
WORD CatalogRecordLength();         // from the in-memory header
int CatalogFieldLength(int field);  // from the descriptor table; 0 past the last field

constexpr HFILE kCatalogCannotOpen = -1;
constexpr HFILE kCatalogNoWorkBlock = -2;
// Opens a catalog: for update exclusive read/write, otherwise shared read-only. The handle stands
// at the first record. -1: cannot open, or not a catalog a search can read safely; -2: a work
// block is missing.
HFILE OpenCatalog(const char* path, BOOL forUpdate);
// Creates (replacing) a catalog from a descriptor template, dated by the index listing's
// last modification. The handle stands after the header. -1 when the file cannot be created.
HFILE CreateCatalog(const char* path, const BYTE (*descriptorTemplate)[32], const char* indexPath);
// Appends one catalog record string whose length must equal the record length. 1 written,
// 0 refused or failed (a partial write is cut back, so the file stays aligned).
BOOL AppendRecord(HFILE catalog, const char* record);
// Rewrites the record count at offset 4. Returns 1 when it was written.
BOOL WriteRecordCount(HFILE catalog, DWORD count);

// Appending in blocks, as the import does. The header's record count is the commit point: a
// reader trusts it, so an append starts right after the last record that is both counted and
// whole, and whatever lies past it (records of a run that was killed before it counted them, a
// partial record, a trailing 0x1A) is cut away first. Records wait in a block of about 64 KiB;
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
// Records stored and counted so far, those kept at BeginAppend included.
DWORD CommittedRecordCount();
// The system's error number of the last failed write or cut of the append (0: none).
int CatalogWriteError();
// The system's error number when the last OpenCatalog or CreateCatalog failed to open the file
// (0: the file opened but is not a catalog this program can read).
int CatalogOpenError();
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
