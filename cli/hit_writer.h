// Writes catalog records (search hits, or a whole catalog for `export`) to standard output in one
// of five forms: aligned text, tab-separated values, comma-separated values (RFC 4180), JSON Lines
// and one JSON array. The columns are the union of the fields of every catalog written, by their
// canonical names, in the order they first appear (or the ones --fields names); a catalog that
// lacks one leaves its cell empty. Rows of several catalogs get a first "catalog" column (or key)
// naming the catalog. Every row is written straight from the record's bytes, decoded through the
// code page 437 table into UTF-8 and escaped as its form requires; --raw keeps trailing spaces and
// adds each record's number, status byte and stored bytes in hexadecimal.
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

struct OutputSettings {
  HitFormat format = HitFormat::kText;
  bool raw = false;
  bool header = true;  // the header row of text, tsv and csv
  // Control bytes (C0 and DEL) written as \xNN (JSON: \u00NN), so that a catalog cannot drive
  // the terminal that shows it.
  bool escapeControls = false;
  // Matches of the criteria shown in colour (text form only).
  bool highlight = false;
};

class HitWriter : public HitSink {
 public:
  HitWriter(const OutputSettings& settings, std::FILE* out);
  // Before the first row: the name and the fields of every catalog that will be written, in
  // that order.
  void AddCatalog(const std::string& catalog, const std::vector<FieldInfo>& fields);
  // Picks the columns: the ones named (by field name, any letter case, or catalog, index,
  // status, record), else the union of the fields, led by "catalog" when `labelled`. Returns an
  // empty text, or the message for a name no catalog has.
  std::string ChooseColumns(const std::vector<std::string>& wanted, bool labelled);
  // The text a field's matches are highlighted for (code page 437 bytes), by canonical name.
  void HighlightMatches(const std::string& field, const std::string& bytes, bool matchCase);
  // Rows from here on are the named catalog's.
  void SetCatalog(const std::string& catalog);
  // Maps the columns to the fields of the catalog just opened; the first time, writes the header.
  void OnStart() override;
  bool OnHit(int scanSlot, long recordIndex, const BYTE* record) override;
  // Writes what is still buffered.
  void OnEnd() override;
  // Ends the output after the last catalog (the JSON array's closing bracket) and writes it.
  void Finish();

 private:
  struct Column {
    enum Kind { kCatalog, kField, kIndex, kStatus, kRecord } kind;
    std::string name;  // the header's text, the JSON key
    std::string key;   // JSON: the key, quoted, and its colon
    int width = 0;     // text form, in characters
    // In the catalog being written: where the field lies after the status byte; -1 when it
    // has none.
    int offset = -1;
    int length = 0;
    std::string needle;  // the highlighted text, upper-cased unless matchCase
    bool matchCase = false;
  };
  void StartOutput();
  // Appends a UTF-8 text (a name, a path, a number) as one cell of the form.
  void AppendText(std::string& line, const std::string& utf8, int width, bool last) const;
  // Writes one cell from code page 437 bytes into out (room checked by the caller); returns the
  // end and adds the characters shown to *chars.
  char* PutBytes(char* out, const BYTE* value, size_t n, const Column& column, int* chars) const;

  OutputSettings settings_;
  std::FILE* out_;
  std::vector<Column> columns_;
  std::vector<std::string> union_;  // canonical field names in order of first appearance
  std::vector<int> unionWidths_;
  int catalogWidth_ = 7;
  std::string catalog_;
  std::string catalogCell_;  // the catalog's cell, escaped for the form
  bool started_ = false;
  long written_ = 0;  // rows written, for the JSON array's commas
  // Rows wait here and go out in blocks of some 64 KiB.
  std::string pending_;
  // The scratch row, as long as the longest row of the current catalog's columns can be.
  std::unique_ptr<char[]> row_;
  size_t rowRoom_ = 0;
};

namespace CLI {
class App;
}

// The output options search and export share: --format (of `formats`, the first the default),
// --raw, --no-header and --fields.
struct OutputOptions {
  std::string format;
  bool raw = false;
  bool noHeader = false;
  std::vector<std::string> fields;
};
void DefineOutputOptions(CLI::App& app, OutputOptions& options, const std::vector<std::string>& formats);
// The settings for standard output: escaped control bytes on a terminal, and highlighting there
// unless NO_COLOR is set.
OutputSettings StandardOutputSettings(const OutputOptions& options);
