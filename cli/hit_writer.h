// Writes search hits to standard output in one of four forms: aligned text, tab-separated values,
// comma-separated values (RFC 4180) and JSON Lines. Field values are decoded through the code
// page 437 table and written as UTF-8; --raw keeps trailing spaces and adds each record's number,
// status byte and stored bytes in hexadecimal.
#pragma once

#include "cli/catalog_search.h"

#include <cstdio>
#include <string>
#include <vector>

enum class HitFormat { kText, kTsv, kCsv, kJson };
bool ParseHitFormat(const std::string& text, HitFormat* format);

class HitWriter : public HitSink {
 public:
  HitWriter(HitFormat format, bool raw, std::FILE* out);
  // Reads the schema of the catalog just opened and writes the header row.
  void OnStart() override;
  bool OnHit(int scanSlot, long recordIndex, const BYTE* record) override;
  // Writes what is still buffered.
  void OnEnd() override;

 private:
  void WriteRow(const std::vector<std::string>& cells);
  void WriteTextRow(const std::vector<std::string>& cells, const std::vector<int>& lengths);
  // Text, TSV and CSV rows without --raw, converted and escaped byte by byte into the buffer.
  void AppendPlainRow(const BYTE* record);
  void RowDone();

  HitFormat format_;
  bool raw_;
  std::FILE* out_;
  std::vector<FieldInfo> fields_;
  std::vector<std::string> names_;
  std::vector<int> widths_;  // text form: column widths in characters
  std::vector<std::string> cells_;
  std::vector<int> cellLengths_;
  std::string line_;
  // Rows wait here and go out in blocks of some 64 KiB.
  std::string pending_;
};
