// Test helpers: a catalog record string cut back into its eight fields, and a record built from
// field values by padding, independently of the filters' own formatting.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

struct Fields {
  std::string drive, directory, name, version, size, type, date, descript;
  bool operator==(const Fields&) const = default;
};

inline std::string Pad(std::string_view value, std::size_t width) {
  std::string out(value);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// The record a filter must deliver for these values, when every value fits its field.
inline std::string Record(const Fields& f) {
  return " " + Pad(f.drive, 4) + Pad(f.directory, 20) + Pad(f.name, 12) + Pad(f.version, 3) + Pad(f.size, 7) +
         Pad(f.type, 1) + Pad(f.date, 6) + Pad(f.descript, 64);
}

inline std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "{drive '" << f.drive << "' dir '" << f.directory << "' name '" << f.name << "' ver '"
            << f.version << "' size '" << f.size << "' type '" << f.type << "' date '" << f.date << "' desc '"
            << f.descript << "'}";
}
