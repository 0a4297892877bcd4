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
DWORD CatalogRecordCount();   // from the in-memory header
WORD CatalogRecordLength();   // from the in-memory header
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

// The catalog path with everything from its last dot replaced by "." + extension (a path without
// a dot gets it appended). dest holds destSize bytes; the result is cut to fit. Returns dest.
char* ChangeExtension(const char* path, char* dest, int destSize, const char* extension);
