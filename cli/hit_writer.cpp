// The output forms of the search subcommand.
#include "cli/hit_writer.h"

#include "catalog/catalog.h"
#include "platform/codepage.h"
#include "platform/memory.h"

#include <nlohmann/json.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <memory>

namespace {

// The extra columns of --raw.
const char* const kRawNames[] = {"index", "status", "record"};

std::string Hex(const BYTE* bytes, int count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size_t(count) * 2);
  for (int i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

void AppendTsv(std::string& line, const std::string& value) {
  for (char c : value) {
    switch (c) {
      case '\t':
        line += "\\t";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\\':
        line += "\\\\";
        break;
      default:
        line += c;
    }
  }
}

void AppendCsv(std::string& line, const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) {
    line += value;
    return;
  }
  line += '"';
  for (char c : value) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// The ASCII bytes a TSV cell escapes, and those that make a CSV cell quoted.
const char kTsvSpecials[4] = {'\t', '\n', '\r', '\\'};
const char kCsvSpecials[4] = {',', '"', '\r', '\n'};

// The UTF-8 form of every code page 437 byte, and the class of every byte in each format; worked
// out once.
struct Utf8Forms {
  char bytes[256][4];
  BYTE length[256];
  // 0 for the ASCII bytes a cell takes as they are, 1 for the ones it escapes or quotes, 2 above
  // 127: a field of class 0 only is copied in one piece.
  BYTE tsvClass[256];
  BYTE csvClass[256];
  BYTE textClass[256];
};

const Utf8Forms& Cp437Utf8Forms() {
  static const Utf8Forms forms = [] {
    Utf8Forms f{};
    for (int b = 0; b < 256; ++b) {
      const std::string text = Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
      f.length[b] = BYTE(text.size() < 4 ? text.size() : 4);
      std::memcpy(f.bytes[b], text.data(), f.length[b]);
    }
    for (int b = 0x80; b < 256; ++b) f.tsvClass[b] = f.csvClass[b] = f.textClass[b] = 2;
    for (char c : kTsvSpecials) f.tsvClass[BYTE(c)] = 1;
    for (char c : kCsvSpecials) f.csvClass[BYTE(c)] = 1;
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
    const unsigned others = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, spaces))) & 0xFFFFu;
    if (others != 0) return n - 16 + size_t(32 - __builtin_clz(others));
    n -= 16;
  }
#endif
  while (n > 0 && value[n - 1] == ' ') --n;
  return n;
}

// What the bytes of a cell need, as the class tables give it: 0 nothing (plain ASCII), bit 1
// an escape or quotes (when `escapes`), bit 2 the UTF-8 forms of bytes above 127.
BYTE KindOf(const BYTE* value, size_t n, const BYTE* kinds, const char (&specials)[4], bool escapes) {
  BYTE kind = 0;
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i s0 = _mm_set1_epi8(specials[0]), s1 = _mm_set1_epi8(specials[1]);
  const __m128i s2 = _mm_set1_epi8(specials[2]), s3 = _mm_set1_epi8(specials[3]);
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + k));
    if (_mm_movemask_epi8(v) != 0) kind |= 2;
    if (escapes) {
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, s0), _mm_cmpeq_epi8(v, s1)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, s2), _mm_cmpeq_epi8(v, s3)));
      if (_mm_movemask_epi8(hit) != 0) kind |= 1;
    }
  }
#else
  (void)specials;
  (void)escapes;
#endif
  for (; k < n; ++k) kind |= kinds[value[k]];
  return kind;
}

}  // namespace

int CharCount(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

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

HitWriter::HitWriter(HitFormat format, bool raw, std::FILE* out) : format_(format), raw_(raw), out_(out) {}

void HitWriter::SetCatalog(const std::string& catalog, int width) {
  labelled_ = true;
  catalog_ = catalog;
  catalogWidth_ = width > 7 ? width : 7;  // never narrower than its name
  // The path is the user's own UTF-8 text: escaped or quoted as any cell, not decoded.
  catalogCell_.clear();
  if (format_ == HitFormat::kTsv) {
    AppendTsv(catalogCell_, catalog);
    catalogCell_ += '\t';
  } else if (format_ == HitFormat::kCsv) {
    AppendCsv(catalogCell_, catalog);
    catalogCell_ += ',';
  } else {
    catalogCell_ = catalog;
    for (int pad = CharCount(catalog); pad < catalogWidth_; ++pad) catalogCell_ += ' ';
    catalogCell_ += ' ';
  }
}

void HitWriter::OnStart() {
  fields_ = CatalogFields();
  // Later catalogs' hits go under the first one's header.
  if (!started_) {
    started_ = true;
    StartOutput();
  }
  SizeRow();
}

// The scratch row for this catalog's fields, made when the longest row outgrows it: every byte
// three UTF-8 bytes, escaped or quoted, plus padding and ends.
void HitWriter::SizeRow() {
  size_t room = 8;
  for (const FieldInfo& field : fields_) room += size_t(field.length) * 6 + 4 + size_t(widths_.size());
  if (rowRoom_ < room) {
    row_ = std::make_unique<char[]>(room);
    rowRoom_ = room;
  }
}

void HitWriter::StartOutput() {
  names_.clear();
  widths_.clear();
  if (labelled_) {
    names_.push_back("catalog");
    widths_.push_back(catalogWidth_);
  }
  for (const FieldInfo& field : fields_) {
    names_.push_back(field.name);
    const int nameLength = CharCount(field.name);
    widths_.push_back(nameLength > field.length ? nameLength : field.length);
  }
  if (raw_) {
    const int rawWidths[] = {5, 6, 0};
    for (int i = 0; i < 3; ++i) {
      names_.push_back(kRawNames[i]);
      widths_.push_back(rawWidths[i]);
    }
  }
  if (format_ == HitFormat::kJson) pending_ += '[';
  if (format_ == HitFormat::kJson || format_ == HitFormat::kJsonLines) return;
  std::vector<int> lengths;
  for (const std::string& name : names_) lengths.push_back(CharCount(name));
  if (format_ == HitFormat::kText) {
    WriteTextRow(names_, lengths);
  } else {
    WriteRow(names_);
  }
}

bool HitWriter::OnHit(int /*scanSlot*/, long recordIndex, const BYTE* record) {
  const bool json = format_ == HitFormat::kJson || format_ == HitFormat::kJsonLines;
  if (!raw_ && !json) {
    AppendPlainRow(record);
    return true;
  }
  cells_.clear();
  cellLengths_.clear();
  const size_t first = labelled_ ? 1 : 0;  // the first field's cell
  if (labelled_) {
    cells_.push_back(catalog_);
    cellLengths_.push_back(CharCount(catalog_));
  }
  for (const FieldInfo& field : fields_) {
    const char* value = reinterpret_cast<const char*>(record) + 1 + field.offset;
    size_t n = strnlen(value, size_t(field.length));
    if (!raw_) {
      while (n > 0 && value[n - 1] == ' ') --n;
    }
    cells_.push_back(Cp437ToUtf8(std::string_view(value, n)));
    cellLengths_.push_back(int(n));
  }
  if (raw_) {
    const int recordLength = CatalogRecordLength();
    cells_.push_back(std::to_string(recordIndex));
    cells_.push_back(Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(record), 1)));
    cells_.push_back(Hex(record, recordLength));
    for (size_t i = first + fields_.size(); i < cells_.size(); ++i) {
      cellLengths_.push_back(CharCount(cells_[i]));
    }
  }

  if (json) {
    nlohmann::ordered_json object;
    if (labelled_) object["catalog"] = catalog_;
    // Keyed by this catalog's own field names, which a later catalog need not share.
    for (size_t i = 0; i < fields_.size(); ++i) object[fields_[i].name] = cells_[first + i];
    if (raw_) {
      object["index"] = recordIndex;
      object["status"] = cells_[first + fields_.size() + 1];
      object["record"] = cells_[first + fields_.size() + 2];
    }
    if (format_ == HitFormat::kJson) pending_ += written_ == 0 ? "\n" : ",\n";
    pending_ += object.dump();
    if (format_ == HitFormat::kJsonLines) pending_ += '\n';
    ++written_;
    RowDone();
  } else if (format_ == HitFormat::kText) {
    WriteTextRow(cells_, cellLengths_);
  } else {
    WriteRow(cells_);
  }
  return true;
}

void HitWriter::AppendPlainRow(const BYTE* record) {
  const Utf8Forms& utf8 = Cp437Utf8Forms();
  pending_ += catalogCell_;
  const size_t column = labelled_ ? 1 : 0;  // widths_ of the first field
  // The row is built in the scratch row (SizeRow) and appended whole.
  char* const rowStart = row_.get();
  char* out = rowStart;
  const BYTE* const kinds = format_ == HitFormat::kCsv   ? utf8.csvClass
                            : format_ == HitFormat::kTsv ? utf8.tsvClass
                                                         : utf8.textClass;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const BYTE* value = record + 1 + fields_[i].offset;
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(value, 0x00, size_t(fields_[i].length)));
    size_t n = zero != nullptr ? size_t(zero - value) : size_t(fields_[i].length);
    n = WithoutTrailingSpaces(value, n);
    if (i > 0) *out++ = format_ == HitFormat::kTsv ? '\t' : (format_ == HitFormat::kCsv ? ',' : ' ');
    const BYTE kind = KindOf(value, n, kinds, format_ == HitFormat::kCsv ? kCsvSpecials : kTsvSpecials,
                             format_ != HitFormat::kText);
    const bool special = (kind & 1) != 0;
    if (kind == 0) {
      // Plain ASCII: the bytes are the cell.
      std::memcpy(out, value, n);
      out += n;
      if (format_ == HitFormat::kText && i + 1 < fields_.size())
        for (int pad = int(n); pad < widths_[column + i]; ++pad) *out++ = ' ';
      continue;
    }
    const bool quoted = special && format_ == HitFormat::kCsv;
    if (quoted) *out++ = '"';
    for (size_t k = 0; k < n; ++k) {
      const BYTE b = value[k];
      if (b < 0x80) {
        if (special && kinds[b] != 0) {
          if (format_ == HitFormat::kCsv) {
            if (b == '"') *out++ = '"';
          } else {
            *out++ = '\\';
            *out++ = b == '\t' ? 't' : b == '\n' ? 'n' : b == '\r' ? 'r' : '\\';
            continue;
          }
        }
        *out++ = char(b);
      } else {
        for (int j = 0; j < utf8.length[b]; ++j) *out++ = utf8.bytes[b][j];
      }
    }
    if (quoted) *out++ = '"';
    if (format_ == HitFormat::kText && i + 1 < fields_.size()) {
      // Aligned text: every byte is one character, so the padding counts bytes.
      for (int pad = int(n); pad < widths_[column + i]; ++pad) *out++ = ' ';
    }
  }
  if (format_ == HitFormat::kCsv) *out++ = '\r';
  *out++ = '\n';
  pending_.append(rowStart, size_t(out - rowStart));
  RowDone();
}

void HitWriter::RowDone() {
  if (pending_.size() >= 64 * 1024) OnEnd();
}

void HitWriter::Finish() {
  if (format_ == HitFormat::kJson) {
    if (!started_) pending_ += '[';  // no catalog could be opened: still one array
    pending_ += written_ == 0 ? "]\n" : "\n]\n";
  }
  OnEnd();
}

void HitWriter::OnEnd() {
  if (!pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), out_);
  pending_.clear();
}

void HitWriter::WriteRow(const std::vector<std::string>& cells) {
  line_.clear();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (format_ == HitFormat::kTsv) {
      if (i > 0) line_ += '\t';
      AppendTsv(line_, cells[i]);
    } else {
      if (i > 0) line_ += ',';
      AppendCsv(line_, cells[i]);
    }
  }
  line_ += format_ == HitFormat::kCsv ? "\r\n" : "\n";
  pending_ += line_;
  RowDone();
}

void HitWriter::WriteTextRow(const std::vector<std::string>& cells, const std::vector<int>& lengths) {
  line_.clear();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line_ += ' ';
    line_ += cells[i];
    if (i + 1 < cells.size()) {
      for (int pad = lengths[i]; pad < widths_[i]; ++pad) line_ += ' ';
    }
  }
  line_ += '\n';
  pending_ += line_;
  RowDone();
}
