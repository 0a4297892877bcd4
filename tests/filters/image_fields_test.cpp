// The disc image filter's field rules: the directory cut, big sizes, long names, and the
// DESCRIPT.ION and FILE_ID.DIZ texts.
#include "filters/image/image_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A path over 20 characters keeps its end, starting at a whole folder name.
// XY/GAMES/ARCADE/CLASSICS has 24; from GAMES on it is still 21, so GAMES goes too. A last folder
// that is too long by itself keeps its beginning instead.
TEST(ImageFields, DirectoryKeepsTheFolderOwnNameAndWholeParents) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"GAMES", "GAMES"},
      {"12345678901234567890", "12345678901234567890"},  // exactly the field
      {"DOS/GAMES/ARCADE/CLASSIC", "GAMES/ARCADE/CLASSIC"},
      {"X/GAMES/ARCADE/CLASSIC", "GAMES/ARCADE/CLASSIC"},   // the cut falls on a "/"
      {"XY/GAMES/ARCADE/CLASSICS", "ARCADE/CLASSICS"},      // a part-cut parent is dropped whole
      {"SHARE/A_VERY_LONG_FOLDER_NAME", "A_VERY_LONG_FOLDER_N"},  // the name alone is too long
      {"A_VERY_LONG_FOLDER_NAME_TOO", "A_VERY_LONG_FOLDER_N"},
  };
  for (const auto& [folder, expected] : cases) {
    char out[21];
    ImageDirectory(folder, out);
    EXPECT_STREQ(out, expected) << folder;
  }
}

// The smallest unit that fits is used, rounded up: 650 MiB stays 665600K, but one byte over
// 999999K would need eight characters and becomes 977M. For the largest value, adding the divisor
// less one before dividing would wrap around in 64 bits.
TEST(ImageFields, SizeFitsSevenCharactersAndNeverShrinks) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {9999999, "9999999"},
      {10000000, "9766K"},  // 9765.625 rounded up
      {999999ull * 1024, "999999K"},
      {999999ull * 1024 + 1, "977M"},
      {650ull * 1024 * 1024, "665600K"},
      {5ull << 40, "5120G"},
      {~0ull, "16384P"},
  };
  for (const auto& [bytes, expected] : cases) {
    char out[8];
    ImageSize(bytes, out);
    EXPECT_STREQ(out, expected) << bytes;
  }
}

// A name of up to 12 characters leaves the description alone. From 13 on it is cut in its own
// field and put whole before the description, with a space between if there is one; the two share
// 64 characters, so a long name can crowd the description out.
TEST(ImageFields, LongNameGivesWhatFitsAndStartsTheDescription) {
  struct Case {
    const char* name;
    const char* description;
    const char* nameField;
    const char* descript;
  };
  const Case cases[] = {
      {"PACMAN.ZIP", "Pac Man", "PACMAN.ZIP", "Pac Man"},
      {"TWELVE12.TXT", "", "TWELVE12.TXT", ""},
      {"Thirteen.text", "", "Thirteen.tex", "Thirteen.text"},
      {"A rather long file name.txt", "Its description",
       "A rather lon", "A rather long file name.txt Its description"},
      {"A name that fills the whole description field and a bit more than that.txt", "lost",
       "A name that ", "A name that fills the whole description field and a bit more tha"},
  };
  for (const Case& c : cases) {
    char name[13];
    char descript[65];
    ImageNameAndDescription(c.name, c.description, name, descript);
    EXPECT_STREQ(name, c.nameField) << c.name;
    EXPECT_STREQ(descript, c.descript) << c.name;
  }
}

// The callback is a plain function pointer, so the lambda captures nothing and gets the vector
// through the context pointer. It copies both views into one string; the bar shows where an empty
// description begins.
std::vector<std::string> Entries(void (*walk)(std::string_view, void*, void (*)(void*, std::string_view, std::string_view)),
                                 std::string_view text) {
  std::vector<std::string> out;
  walk(text, &out, [](void* context, std::string_view name, std::string_view description) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(name) + "|" + std::string(description));
  });
  return out;
}

// A space or tab ends an unquoted name, and \x04 ends a description. The blank line and the
// unclosed quote give no entry, while a name alone gives one.
TEST(ImageFields, DescriptIonEntries) {
  const std::string text =
      "PACMAN.ZIP Pac Man clone\r\n"
      "\"long name.txt\"   quoted, with spaces  \r\n"
      "\r\n"
      "tetris.zip\tTetris\x04\x01\x02 another program's data\r\n"
      "NODESC.TXT\r\n"
      "\"unclosed quote\r\n"
      "LAST.TXT without a line end";
  EXPECT_EQ(Entries(ForEachDescriptIonEntry, text),
            (std::vector<std::string>{"PACMAN.ZIP|Pac Man clone", "long name.txt|quoted, with spaces",
                                      "tetris.zip|Tetris", "NODESC.TXT|", "LAST.TXT|without a line end"}));
}

TEST(ImageFields, DizLinesJoinedByOneSpace) {
  // Other control characters become a space each, and spaces inside a line are not merged. A
  // complete or cut-off ESC [ sequence vanishes, so a line holding nothing else counts as blank.
  // The last text has 63 characters: the one place left could take only the joining space, and
  // none is left at the end.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"One line\r\n", "One line"},
      {"  Pac Man clone  \r\n\r\n eat the dots\r\nv1.0\r\n\x1a garbage after the end mark", "Pac Man clone eat the dots v1.0"},
      {"tab\there\x07 bell", "tab here  bell"},
      {"\x1B[1;33mYellow\x1B[0m title\r\n\x1B[2J\r\nnext", "Yellow title next"},
      {"lone \x1B escape, cut one \x1B[12", "lone   escape, cut one"},
      {"\r\n\r\n  \r\n", ""},
      {"A long first line of the description file that fills it\r\nand then some more text that is lost",
       "A long first line of the description file that fills it and then"},
      {"Exactly sixty-four characters of text, no more and no less, ok!\r\nlost", "Exactly sixty-four characters of text, no more and no less, ok!"},
  };
  for (const auto& [text, expected] : cases) {
    char out[65];
    EXPECT_EQ(DizDescription(text, out), std::string(expected).size()) << text;
    EXPECT_STREQ(out, expected) << text;
  }
}

}  // namespace
