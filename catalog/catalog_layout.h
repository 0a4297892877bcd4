// What the search shares with the catalog module beyond the public interface: where each field
// of a record lies, worked out once from a catalog's descriptor table, and the read that fetches
// many records at a time.
#pragma once

#include "catalog/catalog.h"

struct RecordLayout {
  WORD recordLength;  // 0 until a catalog has been opened
  int fieldCount;
  WORD offset[kMaxDescriptors];  // from the start of the record (the status byte is at 0)
  BYTE length[kMaxDescriptors];
};

// The layout of the catalog opened last: the records of the scan buffer.
const RecordLayout& ScanLayout();

// Copies field `field` of one record of layout.recordLength bytes into dest (at least the field's
// length + 1 bytes; 256 always suffices), stopping before a 0x00 byte; empty past the last field.
void CopyRecordField(const BYTE* record, const RecordLayout& layout, int field, char* dest);

// Reads count bytes from an open catalog, in as many reads as the file hands them out in; stops
// at the end of the file. Returns the bytes read.
long ReadCatalogBytes(HFILE catalog, BYTE* dest, long count);
// The same at a byte offset from the file's start, leaving the handle's position alone; safe on
// several threads at once. Returns the bytes read, 0 at the end of the file or for an error.
long ReadCatalogBytesAt(HFILE catalog, BYTE* dest, long count, long offset);
// ReadCatalogBytesAt that leaves a failed read's error number in *error (0: none) instead of
// noting it as the catalog's read error: a read made ahead of need notes it only if its bytes
// come to be needed (NoteCatalogReadError), as the read made at that point would have.
long ReadCatalogBytesAhead(HFILE catalog, BYTE* dest, long count, long offset, int* error);
void NoteCatalogReadError(int error);
