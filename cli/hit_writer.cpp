// The output forms of search and export, written row by row from the records' bytes.
#include "cli/hit_writer.h"

#include "cli/console.h"

#include "catalog/catalog.h"
#include "platform/codepage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace {

// Turns catalog records into rows of text, TSV, CSV or JSON. Each catalog is first announced with
// AddCatalog, then ChooseColumns fixes the columns; for each catalog read, SetCatalog and OnStart
// prepare the row, OnHit writes the records, and Finish closes the output once. OnHit builds a row
// in the scratch buffer row_, which OnStart has sized for the worst case, and moves it to
// pending_, which OnEnd writes out. Escaping is table driven: a ByteForms table for ASCII and a
// HighForms table for the bytes above 127.
const char kHexDigits[] = "0123456789abcdef";
// The colour around a highlighted match, and what ends it.
const char kMatchOn[] = "\x1b[1;31m";
const char kMatchOff[] = "\x1b[m";

bool IsControl(BYTE b) {
  return b < 0x20 || b == 0x7F;
}

// How each byte below 128 is written in a form: its escape, or the byte itself (length 0 in the
// table). Bytes above 127 are the code page's characters, written as UTF-8 (or, in a UTF-8
// text, passed on).
struct ByteForms {
  char text[128][7];
  BYTE length[128];
  bool quotes[128];  // csv: the cell is quoted when it holds one of these
  // Up to three ASCII bytes besides the control bytes that a cell must look at closely.
  char specials[3];
  int specialCount = 0;
};

ByteForms MakeForms(HitFormat format, bool escapeControls) {
  ByteForms f{};
  auto set = [&f](int b, const char* text) {
    f.length[b] = BYTE(std::strlen(text));
    std::memcpy(f.text[b], text, f.length[b]);
  };
  auto hex = [&set](int b, bool json) {
    char text[8];
    std::snprintf(text, sizeof text, json ? "\\u%04x" : "\\x%02x", b);
    set(b, text);
  };
  for (int b = 0; b < 128; ++b) {
    if (!IsControl(BYTE(b))) continue;
    if (format == HitFormat::kJson || format == HitFormat::kJsonLines) {
      // JSON forbids raw bytes below 0x20 inside a string, so those are escaped whatever the
      // setting. DEL is allowed there and is escaped only on request.
      if (b < 0x20 || escapeControls) hex(b, true);
    } else if (escapeControls) {
      hex(b, false);
    }
  }
  switch (format) {
    case HitFormat::kTsv:
      set('\t', "\\t");
      set('\n', "\\n");
      set('\r', "\\r");
      set('\\', "\\\\");
      f.specials[f.specialCount++] = '\\';
      break;
    case HitFormat::kCsv:
      set('"', "\"\"");
      f.quotes[int(',')] = f.quotes[int('"')] = true;
      // With escapeControls a line break is written as \x0d or \x0a, so no raw break is left in
      // the cell that would need quotes.
      if (!escapeControls) f.quotes[int('\r')] = f.quotes[int('\n')] = true;
      f.specials[f.specialCount++] = ',';
      f.specials[f.specialCount++] = '"';
      break;
    case HitFormat::kJson:
    case HitFormat::kJsonLines:
      set('"', "\\\"");
      set('\\', "\\\\");
      set('\b', "\\b");
      set('\f', "\\f");
      set('\n', "\\n");
      set('\r', "\\r");
      set('\t', "\\t");
      f.specials[f.specialCount++] = '"';
      f.specials[f.specialCount++] = '\\';
      break;
    case HitFormat::kText:
      break;
  }
  return f;
}

// The UTF-8 form of every byte of code page 437 above 127, worked out once.
struct HighForms {
  // Three bytes are enough: 0x82 (é) takes two in UTF-8 and 0xC4 (a box-drawing line) takes three.
  char bytes[128][3];
  BYTE length[128];
};

const HighForms& Cp437High() {
  static const HighForms forms = [] {
    HighForms f{};
    for (int b = 0x80; b < 256; ++b) {
      const char byte = char(b);
      const std::string text = Cp437ToUtf8(std::string_view(&byte, 1));
      f.length[b - 0x80] = BYTE(text.size() < 3 ? text.size() : 3);
      std::memcpy(f.bytes[b - 0x80], text.data(), f.length[b - 0x80]);
    }
    return f;
  }();
  return forms;
}

// The length of value[0, n) without its trailing spaces, sixteen bytes at a time where it can.
size_t WithoutTrailingSpaces(const BYTE* value, size_t n) {
#if defined(__SSE2__)
  const __m128i spaces = _mm_set1_epi8(' ');
  while (n >= 16) {
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + n - 16));
    // One bit per byte of the block, set where the byte is not a space; bit 15 is the last byte.
    const unsigned others = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, spaces))) & 0xFFFFu;
    // The highest set bit is the last byte to keep. With n = 20 and the last non-space at index 9,
    // the block covers 4 to 19, bit 5 is the highest, clz gives 26, and the result is 4 + 6 = 10.
    // The test for zero must come first, since __builtin_clz is undefined for 0.
    if (others != 0) return n - 16 + size_t(32 - __builtin_clz(others));
    n -= 16;
  }
#endif
  while (n > 0 && value[n - 1] == ' ') --n;
  return n;
}

// True when every byte of value[0, n) is printable ASCII other than the form's specials: the
// bytes are then the cell.
bool IsPlain(const BYTE* value, size_t n, const ByteForms& forms) {
  // Shared by both loops: the block loop leaves it at the first byte not yet checked, and the byte
  // loop takes over from there.
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  // Unused slots are filled with 0x7F, which is refused anyway, so they change nothing.
  const __m128i s0 = _mm_set1_epi8(forms.specialCount > 0 ? forms.specials[0] : 0x7F);
  const __m128i s1 = _mm_set1_epi8(forms.specialCount > 1 ? forms.specials[1] : 0x7F);
  const __m128i s2 = _mm_set1_epi8(forms.specialCount > 2 ? forms.specials[2] : 0x7F);
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + k));
    // Signed: below 0x20 catches the control bytes and every byte above 127.
    const __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, s0),
                                                  _mm_or_si128(_mm_cmpeq_epi8(v, s1), _mm_cmpeq_epi8(v, s2))));
    if (_mm_movemask_epi8(odd) != 0) return false;
  }
#endif
  for (; k < n; ++k) {
    const BYTE b = value[k];
    // Control bytes are refused even when the form leaves them unescaped; PutBytes then copies
    // them in its slower loop.
    if (b >= 0x7F || b < 0x20) return false;
    for (int s = 0; s < forms.specialCount; ++s)
      if (char(b) == forms.specials[s]) return false;
  }
  return true;
}

// The columns a record has besides its fields.
const char* const kCatalogColumn = "catalog";
// In the order of kIndex, kStatus and kRecord in Column::Kind, because ChooseColumns adds the
// position here to kIndex.
const char* const kRawColumns[] = {"index", "status", "record"};

}  // namespace


// Counts the bytes that do not continue a sequence (those not of the form 10xxxxxx), so é, stored
// as C3 A9, counts once.
int CharCount(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// An unknown name returns false and leaves *format as it was.
bool ParseHitFormat(const std::string& text, HitFormat* format) {
  if (text == "text")
    *format = HitFormat::kText;
  else if (text == "tsv")
    *format = HitFormat::kTsv;
  else if (text == "csv")
    *format = HitFormat::kCsv;
  else if (text == "jsonl")
    *format = HitFormat::kJsonLines;
  else if (text == "json")
    *format = HitFormat::kJson;
  else
    return false;
  return true;
}

namespace {

// The first index is the HitFormat value, so a further format needs a larger array here as well as
// a case in MakeForms.
const ByteForms& FormsFor(HitFormat format, bool escapeControls) {
  // One table per form and escaping, made on first use.
  static ByteForms tables[5][2];
  static bool made[5][2] = {};
  const int f = int(format), e = escapeControls ? 1 : 0;
  if (!made[f][e]) {
    tables[f][e] = MakeForms(format, escapeControls);
    made[f][e] = true;
  }
  return tables[f][e];
}

bool IsJson(HitFormat format) {
  return format == HitFormat::kJson || format == HitFormat::kJsonLines;
}

// The length of a valid UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const BYTE b = BYTE(text[i]);
  const size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  // A sequence cut off by the end of the text counts as none, so the loop below cannot read past
  // it.
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((BYTE(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

// The stream is borrowed and not closed here. Rows still waiting in pending_ are lost if the
// writer is destroyed before OnEnd or Finish. Highlighting is dropped outside the text form, where
// colour codes would become part of the data.
HitWriter::HitWriter(const OutputSettings& settings, std::FILE* out) : settings_(settings), out_(out) {
  if (settings_.format != HitFormat::kText) settings_.highlight = false;
}

// Field names are compared exactly, letter case included. A field found in several catalogs keeps
// its first position and takes the widest length: Name with 12 bytes in one and 20 in another gets
// width 20.
void HitWriter::AddCatalog(const std::string& catalog, const std::vector<FieldInfo>& fields) {
  const int width = CharCount(catalog);
  if (width > catalogWidth_) catalogWidth_ = width;
  for (const FieldInfo& field : fields) {
    size_t i = 0;
    while (i < union_.size() && union_[i] != field.name) ++i;
    if (i == union_.size()) {
      union_.push_back(field.name);
      unionWidths_.push_back(CharCount(field.name));
    }
    if (field.length > unionWidths_[i]) unionWidths_[i] = field.length;
  }
}

// Call it after the last AddCatalog, because names and widths are copied from the union as it
// stands. A name given twice makes two columns. After an error message columns_ holds only the
// names accepted so far, so the caller must not go on to write rows.
std::string HitWriter::ChooseColumns(const std::vector<std::string>& wanted, bool labelled) {
  columns_.clear();
  auto add = [this](Column::Kind kind, const std::string& name, int width) {
    Column column{kind, name, {}, width};
    columns_.push_back(column);
  };
  auto addNamed = [&](const std::string& name) -> bool {
    // The built-in names are tried before the fields, so a field called catalog, index, status or
    // record cannot be picked by that name.
    if (strcasecmp(name.c_str(), kCatalogColumn) == 0) {
      add(Column::kCatalog, kCatalogColumn, catalogWidth_);
      return true;
    }
    // Minimum widths for index, status and record. The 0 is raised to the length of the header
    // further down.
    const int rawWidths[] = {5, 6, 0};
    for (int r = 0; r < 3; ++r) {
      if (strcasecmp(name.c_str(), kRawColumns[r]) == 0) {
        add(Column::Kind(Column::kIndex + r), kRawColumns[r], rawWidths[r]);
        return true;
      }
    }
    for (size_t i = 0; i < union_.size(); ++i) {
      if (strcasecmp(name.c_str(), union_[i].c_str()) == 0) {
        add(Column::kField, union_[i], unionWidths_[i]);
        return true;
      }
    }
    return false;
  };
  if (!wanted.empty()) {
    for (const std::string& name : wanted) {
      if (addNamed(name)) continue;
      std::string known = kCatalogColumn;
      for (const std::string& field : union_) known += ", " + field;
      for (const char* raw : kRawColumns) known += std::string(", ") + raw;
      return "--fields: no field " + name + " (the fields are " + known + ")";
    }
  } else {
    if (labelled) addNamed(kCatalogColumn);
    for (size_t i = 0; i < union_.size(); ++i) add(Column::kField, union_[i], unionWidths_[i]);
    // With --fields the raw columns appear only when named; --raw then affects just the trailing
    // spaces.
    if (settings_.raw)
      for (const char* raw : kRawColumns) addNamed(raw);
  }
  for (Column& column : columns_) {
    if (column.kind == Column::kCatalog && column.width < 7) column.width = 7;
    if (column.width < CharCount(column.name)) column.width = CharCount(column.name);
    if (IsJson(settings_.format)) {
      // The key is escaped once here, such as "Name": with its quotes and colon, and OnHit copies
      // it into each row.
      AppendText(column.key, column.name, 0, true);
      column.key += ':';
    }
  }
  return {};
}

// Belongs between ChooseColumns, which rebuilds the columns and so drops any needle, and OnStart,
// which reserves more room for a column that has one. An empty text leaves the columns unchanged.
void HitWriter::HighlightMatches(const std::string& field, const std::string& bytes, bool matchCase) {
  if (!settings_.highlight || bytes.empty()) return;
  for (Column& column : columns_) {
    if (column.kind != Column::kField || column.name != field) continue;
    column.needle = bytes;
    column.matchCase = matchCase;
    if (!matchCase)
      for (char& c : column.needle) c = AsciiUpper(c);
  }
}

// Must come before OnStart, which counts the size of this cell in the row's room. The cell is
// stored without padding; OnHit pads it if another column follows.
void HitWriter::SetCatalog(const std::string& catalog) {
  catalog_ = catalog;
  catalogCell_.clear();
  AppendText(catalogCell_, catalog, 0, true);
}

// The catalog must be open by now, since its fields and record length are asked for here. Run it
// again for each catalog: offsets and the longest possible row differ between them.
void HitWriter::OnStart() {
  const std::vector<FieldInfo> fields = CatalogFields();
  // The scratch row: every byte of a field at most seven bytes written (an escape, quotes, a
  // UTF-8 form), highlighting up to ten more per byte, plus padding and separators.
  size_t room = 16;
  for (Column& column : columns_) {
    // Cleared first, so that a field this catalog lacks does not keep its place from the previous
    // one.
    column.offset = -1;
    column.length = 0;
    if (column.kind == Column::kField) {
      for (const FieldInfo& field : fields) {
        if (field.name != column.name) continue;
        column.offset = field.offset;
        column.length = field.length;
      }
    }
    // The extra 8 covers the separator, the padding and the quotes around a cell.
    room += column.key.size() + size_t(column.width) + 8;
    // The 17 is 7 for the byte itself plus the colour codes, 7 bytes to start and 3 to end. A
    // one-byte needle can put both codes around each byte, so a field of 10 bytes reserves 170.
    if (column.kind == Column::kField) room += size_t(column.length) * (column.needle.empty() ? 7 : 17);
    if (column.kind == Column::kCatalog) room += catalogCell_.size();
    if (column.kind == Column::kStatus) room += 8;
    // The same 24 that OnHit gives snprintf as its limit.
    if (column.kind == Column::kIndex) room += 24;
    if (column.kind == Column::kRecord) room += size_t(CatalogRecordLength()) * 2;
  }
  // The buffer only grows. Its old content need not be kept, because no row is left in it between
  // calls.
  if (rowRoom_ < room) {
    row_ = std::make_unique<char[]>(room);
    rowRoom_ = room;
  }
  // Once for the whole output, so a second catalog's rows continue under the same header or in the
  // same array.
  if (!started_) {
    started_ = true;
    StartOutput();
  }
}

void HitWriter::StartOutput() {
  // No line break follows the bracket; each row brings its own in front.
  if (settings_.format == HitFormat::kJson) pending_ += '[';
  if (IsJson(settings_.format) || !settings_.header) return;
  const char separator = settings_.format == HitFormat::kTsv ? '\t' : settings_.format == HitFormat::kCsv ? ',' : ' ';
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) pending_ += separator;
    AppendText(pending_, columns_[i].name, columns_[i].width, i + 1 == columns_.size());
  }
  pending_ += settings_.format == HitFormat::kCsv ? "\r\n" : "\n";
}

// Meant for names and paths that are already UTF-8, where PutBytes takes code page bytes. Width
// counts what is shown, so an escape such as \x1b counts as four characters and a multi-byte
// sequence as one. The last cell of a text row gets no padding, which avoids spaces at the line's
// end.
void HitWriter::AppendText(std::string& line, const std::string& utf8, int width, bool last) const {
  const ByteForms& forms = FormsFor(settings_.format, settings_.escapeControls);
  const bool json = IsJson(settings_.format);
  bool quoted = false;
  // Looked at in full before anything is written, because the opening quote comes ahead of the
  // byte that calls for it.
  if (settings_.format == HitFormat::kCsv)
    for (char c : utf8) quoted |= BYTE(c) < 0x80 && forms.quotes[BYTE(c)];
  if (json || quoted) line += '"';
  int chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const BYTE b = BYTE(utf8[i]);
    if (b < 0x80) {
      if (forms.length[b] != 0) {
        line.append(forms.text[b], forms.length[b]);
        chars += forms.length[b];
      } else {
        line += char(b);
        ++chars;
      }
      continue;
    }
    // Our own texts are UTF-8 already; a byte that is not part of a valid sequence (a path in
    // another encoding) becomes U+FFFD, so that the output stays valid UTF-8.
    const size_t n = Utf8SequenceAt(utf8, i);
    if (n == 0) {
      line += "\xEF\xBF\xBD";
    } else {
      line.append(utf8, i, n);
      // The loop's own ++i adds the last step.
      i += n - 1;
    }
    ++chars;
  }
  if (json || quoted) line += '"';
  if (settings_.format == HitFormat::kText && !last)
    for (; chars < width; ++chars) line += ' ';
}

// Does no bounds check: out must lie in the row that OnStart sized for this very column, needle
// included. Colour codes are left out of *chars, as they take no place on the screen and would
// upset the padding.
char* HitWriter::PutBytes(char* out, const BYTE* value, size_t n, const Column& column, int* chars) const {
  const ByteForms& forms = FormsFor(settings_.format, settings_.escapeControls);
  const bool json = IsJson(settings_.format);
  // A plain value needs no CSV quotes either: comma and quote are among the specials, and line
  // breaks are control bytes. A column with a needle always takes the long way, to look for
  // matches.
  if (column.needle.empty() && IsPlain(value, n, forms)) {
    if (json) *out++ = '"';
    std::memcpy(out, value, n);
    out += n;
    if (json) *out++ = '"';
    *chars += int(n);
    return out;
  }
  bool quoted = json;
  if (settings_.format == HitFormat::kCsv)
    for (size_t k = 0; k < n && !quoted; ++k) quoted = value[k] < 0x80 && forms.quotes[value[k]];
  if (quoted) *out++ = '"';
  const HighForms& high = Cp437High();
  const size_t needle = column.needle.size();
  size_t matchEnd = 0;  // past the match being shown
  for (size_t k = 0; k < n; ++k) {
    // Matches are sought in the stored bytes, before any escaping, and do not overlap: AA is found
    // once in AAA and twice in AAAA.
    if (needle != 0 && k >= matchEnd && k + needle <= n) {
      bool match = true;
      for (size_t j = 0; j < needle && match; ++j) {
        BYTE b = value[k + j];
        // The needle was put through the same function in HighlightMatches, so only the record's
        // byte needs it here.
        if (!column.matchCase) b = AsciiUpper(b);
        match = b == BYTE(column.needle[j]);
      }
      if (match) {
        std::memcpy(out, kMatchOn, sizeof kMatchOn - 1);
        out += sizeof kMatchOn - 1;
        matchEnd = k + needle;
      }
    }
    const BYTE b = value[k];
    if (b >= 0x80) {
      std::memcpy(out, high.bytes[b - 0x80], high.length[b - 0x80]);
      out += high.length[b - 0x80];
      ++*chars;
    } else if (forms.length[b] != 0) {
      std::memcpy(out, forms.text[b], forms.length[b]);
      out += forms.length[b];
      *chars += forms.length[b];
    } else {
      *out++ = char(b);
      ++*chars;
    }
    // Closes the colour right after the match's last byte. For ADM in README the match starts at
    // 2, matchEnd is 5, and the code goes out after the byte at index 4.
    if (matchEnd != 0 && k + 1 == matchEnd) {
      std::memcpy(out, kMatchOff, sizeof kMatchOff - 1);
      out += sizeof kMatchOff - 1;
    }
  }
  if (quoted) *out++ = '"';
  return out;
}

// The record starts with its status byte, followed by the fields. OnStart must have run for the
// catalog it comes from, since the offsets and the size of the scratch row are taken from there.
bool HitWriter::OnHit(int /*scanSlot*/, long recordIndex, const BYTE* record) {
  const HitFormat format = settings_.format;
  const bool json = IsJson(format);
  const char separator = format == HitFormat::kTsv ? '\t' : format == HitFormat::kCsv ? ',' : json ? ',' : ' ';
  char* const start = row_.get();
  char* out = start;
  if (format == HitFormat::kJson) {
    // The comma goes in front of a row because it is not known here whether another will follow.
    // written_ runs on across catalogs, so their rows join into one array.
    const char* lead = written_ == 0 ? "\n" : ",\n";
    const size_t n = std::strlen(lead);
    pending_.append(lead, n);
  }
  if (json) *out++ = '{';
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    const bool last = i + 1 == columns_.size();
    if (i > 0) *out++ = separator;
    if (json) {
      std::memcpy(out, column.key.data(), column.key.size());
      out += column.key.size();
    }
    int chars = 0;
    switch (column.kind) {
      case Column::kCatalog:
        std::memcpy(out, catalogCell_.data(), catalogCell_.size());
        out += catalogCell_.size();
        chars = CharCount(catalog_);
        break;
      case Column::kField: {
        if (column.offset < 0) {
          // A catalog without this field: an empty cell, or null in JSON.
          if (json) {
            std::memcpy(out, "null", 4);
            out += 4;
          }
          break;
        }
        // Offsets are counted from the first field, so the 1 steps over the status byte.
        const BYTE* value = record + 1 + column.offset;
        // A zero byte ends the value, with --raw too: a field of 8 holding AB, a zero and further
        // bytes gives AB. Without a zero the whole field is taken.
        const BYTE* zero = static_cast<const BYTE*>(std::memchr(value, 0x00, size_t(column.length)));
        size_t n = zero != nullptr ? size_t(zero - value) : size_t(column.length);
        if (!settings_.raw) n = WithoutTrailingSpaces(value, n);
        out = PutBytes(out, value, n, column, &chars);
        break;
      }
      case Column::kIndex:
        // A 64-bit number takes at most 20 characters and the terminating zero, so 24 does not cut
        // it and chars is what was written.
        chars = std::snprintf(out, 24, "%ld", recordIndex);
        out += chars;
        break;
      case Column::kStatus:
        // Goes through PutBytes because the status byte can be one that needs an escape or quotes,
        // such as a control byte in JSON.
        out = PutBytes(out, record, 1, column, &chars);
        break;
      case Column::kRecord: {
        if (json) *out++ = '"';
        // The whole record in hex, status byte first, with nothing trimmed and no stop at a zero
        // byte. Byte 0x2A is written as 2a.
        const int length = CatalogRecordLength();
        for (int k = 0; k < length; ++k) {
          *out++ = kHexDigits[record[k] >> 4];
          *out++ = kHexDigits[record[k] & 0x0F];
        }
        if (json) *out++ = '"';
        chars = length * 2;
        break;
      }
    }
    // A cell longer than its column is not cut; it pushes the rest of its row to the right.
    if (format == HitFormat::kText && !last)
      for (; chars < column.width; ++chars) *out++ = ' ';
  }
  if (json) *out++ = '}';
  if (format == HitFormat::kCsv) *out++ = '\r';
  // In a JSON array the break comes from the next row's lead or from Finish.
  if (format != HitFormat::kJson) *out++ = '\n';
  pending_.append(start, size_t(out - start));
  ++written_;
  // Keeps the waiting text to about 64 KiB plus one row, however large the catalog is.
  if (pending_.size() >= 64 * 1024) OnEnd();
  return true;
}

// Call it once, after the last row: a second call would write another closing bracket. No rows
// give [] on one line; otherwise the bracket stands on a line of its own.
void HitWriter::Finish() {
  if (settings_.format == HitFormat::kJson) {
    if (!started_) pending_ += '[';  // no catalog could be opened: still one array
    pending_ += written_ == 0 ? "]\n" : "\n]\n";
  }
  OnEnd();
}

// Also called by OnHit whenever a block is full, so it does not mark the end of the output.
void HitWriter::OnEnd() {
  // Cleared so that a short write is not blamed on an error left by an earlier call.
  errno = 0;
  if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size() &&
      out_ == stdout)
    NoteStandardOutputError(errno);
  // Emptied after a failed write as well: those rows are not tried again, and the buffer does not
  // grow while the output is broken.
  pending_.clear();
}

// The list of formats must not be empty, as its first entry becomes the default. The parser keeps
// references to the members of options, so that object must still exist when the command line is
// parsed.
void DefineOutputOptions(CLI::App& app, OutputOptions& options, const std::vector<std::string>& formats) {
  options.format = formats.front();
  std::string names;
  for (const std::string& format : formats) names += (names.empty() ? "" : ", ") + format;
  app.add_option("--format", options.format,
                 "Output form: " + names + " (jsonl: one JSON object a line; json: one array)")
      ->check(CLI::IsMember(formats));
  app.add_flag("--raw", options.raw,
               "Keep trailing spaces; add each record's number, status byte and bytes in hex");
  app.add_flag("--no-header", options.noHeader, "Leave out the header row (text, tsv, csv)");
  // One argument holds the whole list, split at commas. Without allow_extra_args(false) the option
  // would also take the arguments after it, such as the catalog in --fields Name,Date CATALOG.
  app.add_option("--fields", options.fields, "The columns, in this order, such as Name,Date,Descript")
      ->delimiter(',')
      ->allow_extra_args(false);
}

// The result of ParseHitFormat is not looked at: a name it does not know would leave the default,
// the text form.
OutputSettings StandardOutputSettings(const OutputOptions& options) {
  OutputSettings settings;
  ParseHitFormat(options.format, &settings.format);
  settings.raw = options.raw;
  settings.header = !options.noHeader;
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  // Only for a terminal; a file or pipe gets the control bytes as stored, except where the form
  // itself escapes them.
  settings.escapeControls = terminal;
  // No colour when NO_COLOR is set to anything but an empty text.
  const char* noColor = std::getenv("NO_COLOR");
  settings.highlight = terminal && (noColor == nullptr || noColor[0] == '\0');
  return settings;
}
