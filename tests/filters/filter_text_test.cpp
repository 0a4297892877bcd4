// Names from the system in code page 437: what converts, what becomes '?', and where the cut falls.
#include "filters/common/filter_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Conversion {
  const char* utf8;
  std::size_t limit;
  const char* cp437;
};

TEST(SystemNameToCp437, ConvertsWholeCharactersAndCutsBetweenThem) {
  const Conversion cases[] = {
      {"GAMES", 20, "GAMES"},
      {"caf\xc3\xa9", 20, "caf\x82"},
      {"\xc3\x84rger \xc3\x9f", 20, "\x8erger \xe1"},
      {"\xe2\x94\x80\xe2\x95\x90", 20, "\xc4\xcd"},  // box drawing has its bytes
      {"\xe6\x97\xa5\xe6\x9c\xac", 20, "??"},        // no form in code page 437
      {"\xf0\x9f\x98\x80!", 20, "?!"},               // four bytes, one character
      {"bad\xff\xc3", 20, "bad??"},                  // no UTF-8: a stray byte, a cut sequence
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\x82\x82"},   // two characters, not two bytes
      {"abcdefghijklmnopqrstuvwxyz", 20, "abcdefghijklmnopqrst"},
      {"abc", 0, ""},
  };
  for (const Conversion& c : cases) {
    char out[21];
    std::memset(out, 'X', sizeof out);
    const std::size_t n = SystemNameToCp437(c.utf8, out, c.limit);
    EXPECT_STREQ(out, c.cp437) << c.utf8;
    EXPECT_EQ(n, std::strlen(c.cp437)) << c.utf8;
  }
}

}  // namespace
