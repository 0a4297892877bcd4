// Where each field of a record lies, worked out once from a catalog's descriptor table, for the
// code that reads many records at a time (the search) and for field access to the buffers.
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
// The layout the results buffer was filled with.
const RecordLayout& ResultsLayout();
