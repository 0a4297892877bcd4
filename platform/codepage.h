// The one bridge between the program's 8-bit text and Unicode: code page 437, both ways.
// Used for everything shown on screen, put on the clipboard, or printed as UTF-8 by the batch program.
// Also the letter case of that text where the program ignores it: ASCII's letters alone.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

// The Unicode code point of one byte of code page 437.
PLATFORM_API char32_t Cp437ToUnicode(unsigned char byte);
// The byte for a code point; '?' when code page 437 has no such character.
PLATFORM_API unsigned char UnicodeToCp437(char32_t codePoint);
// Whole texts: 8-bit bytes to UTF-8, and UTF-8 back to bytes (unknown characters become '?').
PLATFORM_API std::string Cp437ToUtf8(std::string_view bytes);
// The same, appended to `out`: for loops that convert many texts into one buffer.
PLATFORM_API void AppendCp437AsUtf8(std::string& out, std::string_view bytes);
PLATFORM_API std::string Utf8ToCp437(std::string_view utf8);

// Letter case as every compare that ignores it folds: only a to z and A to Z change; every other
// byte, code page 437's letters above 127 included, stays as it is.
constexpr BYTE AsciiUpper(BYTE c) {
  return (c >= 'a' && c <= 'z') ? BYTE(c - ('a' - 'A')) : c;
}
constexpr BYTE AsciiLower(BYTE c) {
  return (c >= 'A' && c <= 'Z') ? BYTE(c + ('a' - 'A')) : c;
}
constexpr char AsciiUpper(char c) {
  return char(AsciiUpper(BYTE(c)));
}
constexpr char AsciiLower(char c) {
  return char(AsciiLower(BYTE(c)));
}
