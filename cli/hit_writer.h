// Writes search hits to standard output in one of five forms: aligned text, tab-separated values,
// comma-separated values (RFC 4180), JSON Lines and one JSON array. Hits of several catalogs
// share one header and get a first "catalog" column (or key) naming the catalog. Field values are decoded
// through the code page 437 table and written as UTF-8; --raw keeps trailing spaces and adds each record's
// number, status byte and stored bytes in hexadecimal.
#pragma once

#include "cli/catalog_search.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum class HitFormat { kText, kTsv, kCsv, kJsonLines, kJson };
bool ParseHitFormat(const std::string& text, HitFormat* format);
// Characters in a UTF-8 text (every byte of code page 437 decodes to one character).
int CharCount(const std::string& utf8);

class HitWriter : public HitSink {
 public:
  HitWriter(HitFormat format, bool raw, std::FILE* out);
  // Hits from here on are the named catalog's; once called, every row has a "catalog" column,
  // which the text form pads to width characters (the longest of the catalogs' names).
  void SetCatalog(const std::string& catalog, int width);
  // Reads the schema of the catalog just opened; the first time, writes the header row.
  void OnStart() override;
  bool OnHit(int scanSlot, long recordIndex, const BYTE* record) override;
  // Writes what is still buffered.
  void OnEnd() override;
  // Ends the output after the last catalog (the JSON array's closing bracket) and writes it.
  void Finish();

 private:
  void WriteRow(const std::vector<std::string>& cells);
  void WriteTextRow(const std::vector<std::string>& cells, const std::vector<int>& lengths);
  // Text, TSV and CSV rows without --raw, converted and escaped byte by byte into the buffer.
  void AppendPlainRow(const BYTE* record);
  void RowDone();
  // The columns and the header row, for the first catalog.
  void StartOutput();
  void SizeRow();

  HitFormat format_;
  bool raw_;
  std::FILE* out_;
  bool labelled_ = false;  // a "catalog" column first
  std::string catalog_;
  int catalogWidth_ = 0;
  std::string catalogCell_;  // the catalog's cell and separator as the plain rows begin
  bool started_ = false;
  long written_ = 0;  // hits written, for the JSON array's commas
  std::vector<FieldInfo> fields_;
  std::vector<std::string> names_;
  std::vector<int> widths_;  // text form: column widths in characters
  std::vector<std::string> cells_;
  std::vector<int> cellLengths_;
  std::string line_;
  // Rows wait here and go out in blocks of some 64 KiB.
  std::string pending_;
  // AppendPlainRow's scratch row, as long as the longest row of the catalog's fields (SizeRow).
  std::unique_ptr<char[]> row_;
  size_t rowRoom_ = 0;
};
