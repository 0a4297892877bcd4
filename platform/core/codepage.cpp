// Code page 437, the OEM character set of the listings' era, as the one table through which the
// program's 8-bit text meets Unicode. Bytes below 0x80 are ASCII (control characters stay
// control characters, so line ends survive); 0x80 to 0xFF follow the OEM table.
#include "platform/codepage.h"

#include <array>

namespace {

// Outgoing text is split into runs of ASCII, copied unchanged, and single high bytes, which are
// looked up in this table and encoded. Incoming text is decoded one sequence at a time, and its
// code point is searched for in the same table. An entry's index plus 0x80 is its byte, so the
// order of the entries is the mapping in both directions. No state is kept and no error is
// reported: what cannot be converted to a byte becomes '?'.
constexpr char16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The table's code points lie between 0xA0 and 0xFFFF, so a high byte grows to two or three bytes:
// 0x80 is U+00C7 and comes out as 0xC3 0x87.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : char32_t(kHighHalf[byte - 0x80]);
}

unsigned char UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  for (int i = 0; i < 128; ++i) {
    if (kHighHalf[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a lower bound; the string grows further when high bytes occur.
  out.reserve(bytes.size());
  AppendCp437AsUtf8(out, bytes);
  return out;
}

void AppendCp437AsUtf8(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A run of ASCII bytes is its own UTF-8 and goes over in one piece.
    std::size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    // Without this stop, text ending in ASCII would have bytes[run] read past its end.
    if (run == bytes.size()) break;
    AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(bytes[run])));
    i = run + 1;
  }
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    int extra = 0;
    // The lead byte's top bits give the number of continuation bytes, each adding six bits: 0xE2
    // 0x96 0x91 gives 0x2, 0x96, then 0x2591, which is byte 0xB0.
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07;
      extra = 3;
    } else {
      out += '?';  // a stray continuation byte
      ++i;
      continue;
    }
    ++i;
    bool valid = true;
    for (int k = 0; k < extra; ++k, ++i) {
      // The byte that breaks a sequence is not consumed but read again as a lead, so 0xC3 0x41
      // becomes "?A".
      if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    out += valid ? char(UnicodeToCp437(c)) : '?';
  }
  return out;
}
