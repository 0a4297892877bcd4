// The output forms of the search subcommand.
#include "cli/hit_writer.h"

#include "catalog/catalog.h"
#include "platform/codepage.h"
#include "platform/memory.h"

#include <nlohmann/json.hpp>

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

// Characters in a UTF-8 text (every byte of code page 437 decodes to one character).
int CharCount(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool ParseHitFormat(const std::string& text, HitFormat* format) {
  if (text == "text")
    *format = HitFormat::kText;
  else if (text == "tsv")
    *format = HitFormat::kTsv;
  else if (text == "csv")
    *format = HitFormat::kCsv;
  else if (text == "json")
    *format = HitFormat::kJson;
  else
    return false;
  return true;
}

HitWriter::HitWriter(HitFormat format, bool raw, std::FILE* out) : format_(format), raw_(raw), out_(out) {}

void HitWriter::OnStart() {
  fields_ = CatalogFields();
  names_.clear();
  widths_.clear();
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
  if (format_ == HitFormat::kJson) return;
  std::vector<int> lengths;
  for (const std::string& name : names_) lengths.push_back(CharCount(name));
  if (format_ == HitFormat::kText) {
    WriteTextRow(names_, lengths);
  } else {
    WriteRow(names_);
  }
}

bool HitWriter::OnHit(int scanSlot, long recordIndex) {
  cells_.clear();
  cellLengths_.clear();
  char value[256];
  for (size_t i = 0; i < fields_.size(); ++i) {
    GetField(g_hScanBuffer, WORD(scanSlot), int(i), value);
    size_t n = std::strlen(value);
    if (!raw_) {
      while (n > 0 && value[n - 1] == ' ') --n;
    }
    cells_.push_back(Cp437ToUtf8(std::string_view(value, n)));
    cellLengths_.push_back(int(n));
  }
  if (raw_) {
    const int recordLength = CatalogRecordLength();
    const BYTE* buffer = static_cast<const BYTE*>(GlobalLock(g_hScanBuffer));
    const BYTE* record = buffer + size_t(scanSlot) * size_t(recordLength);
    cells_.push_back(std::to_string(recordIndex));
    cells_.push_back(Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(record), 1)));
    cells_.push_back(Hex(record, recordLength));
    GlobalUnlock(g_hScanBuffer);
    for (size_t i = fields_.size(); i < cells_.size(); ++i) {
      cellLengths_.push_back(CharCount(cells_[i]));
    }
  }

  if (format_ == HitFormat::kJson) {
    nlohmann::ordered_json object;
    for (size_t i = 0; i < fields_.size(); ++i) object[names_[i]] = cells_[i];
    if (raw_) {
      object["index"] = recordIndex;
      object["status"] = cells_[fields_.size() + 1];
      object["record"] = cells_[fields_.size() + 2];
    }
    line_ = object.dump();
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), out_);
  } else if (format_ == HitFormat::kText) {
    WriteTextRow(cells_, cellLengths_);
  } else {
    WriteRow(cells_);
  }
  return true;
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
  std::fwrite(line_.data(), 1, line_.size(), out_);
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
  std::fwrite(line_.data(), 1, line_.size(), out_);
}
