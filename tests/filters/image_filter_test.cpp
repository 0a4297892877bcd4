// The disc image filter as the program meets it: loaded through the filter host, reading images
// and archives that make_images.py builds from one small tree of our own with genisoimage,
// xorriso, bsdtar and Python's zipfile and tarfile. An image whose tool is missing is skipped,
// with the reason.
#include "import/filter_host.h"
#include "platform/io_faults.h"
#include "platform/library.h"
#include "platform/scripted.h"
#include "plugin_test_support.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

Fields Split(const std::string& record) {
  auto field = [&](std::size_t at, std::size_t width) {
    std::string value = record.substr(at, width);
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  };
  return {field(1, 4), field(5, 20), field(25, 12), field(37, 3), field(40, 7), field(47, 1), field(48, 6),
          field(54, 64)};
}

// The images, made once for the whole program.
class Images {
 public:
  Images() {
    const std::string command = "python3 '" + SourceFolder() + "/tests/filters/make_images.py' '" +
                                (folder_.path() / "images").string() + "'";
    made_ = std::system(command.c_str()) == 0;
    std::ifstream missing(folder_.path() / "images" / "missing.txt");
    for (std::string line; std::getline(missing, line);) missing_ += line + "\n";
  }
  bool made() const { return made_; }
  fs::path Path(const std::string& name) const { return folder_.path() / "images" / name; }
  // Why an image is not there, or empty when it is.
  std::string WhyMissing(const std::string& name) const {
    std::istringstream lines(missing_);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(name + ":", 0) == 0) return line;
    }
    return "";
  }

 private:
  TempFolder folder_{"vantro-images"};
  bool made_ = false;
  std::string missing_;
};

const Images& TheImages() {
  static const Images images;
  return images;
}

struct ImportRun {
  std::vector<std::string> records;
  int32_t size = -2;
  int32_t endPosition = -2;
};

class ImageFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramPathForTesting((BinFolder() + "/vantro").c_str());
    EnableScriptedMode(TRUE);
    ClearRecordedMessageBoxes();
    ASSERT_TRUE(TheImages().made()) << "make_images.py failed";
    ASSERT_EQ(LoadFilter("imgimp.so"), 1);
  }
  void TearDown() override {
    FreeFilter();
    EnableScriptedMode(FALSE);
  }

  // The image's path, or empty (and the test skipped) when its tool is missing.
  static std::string Image(const std::string& name) {
    const std::string why = TheImages().WhyMissing(name);
    if (!why.empty()) return "";
    return TheImages().Path(name).string();
  }

  static ImportRun Import(const std::string& path) {
    ImportRun run;
    if (OpenIndexFile(path.c_str(), &run.size) != 1) {
      ADD_FAILURE() << "cannot open " << path;
      return run;
    }
    char record[FILTER_RECORD_BUFFER];
    while (ReadNextRecord(nullptr, record) == 1) run.records.emplace_back(record);
    run.endPosition = GetImportStatus();
    EXPECT_EQ(CloseIndexFile(), 1);
    return run;
  }
};

#define IMAGE_OR_SKIP(var, name)                                             \
  const std::string var = Image(name);                                       \
  if (var.empty()) GTEST_SKIP() << TheImages().WhyMissing(name);

struct Expected {
  const char* path;  // in the tree
  const char* directory;
  const char* name;
  const char* descript;
};

// Every regular file of the tree, with the description each must get, and from where.
const Expected kTree[] = {
    {"README.TXT", "", "README.TXT", ""},
    {"UTILS/FILES.BBS", "UTILS", "FILES.BBS", ""},
    {"UTILS/DESCRIPT.ION", "UTILS", "DESCRIPT.ION", ""},
    // FILES.BBS before DESCRIPT.ION before the FILE_ID.DIZ; its continuation carried on.
    {"UTILS/ZIPPER.ZIP", "UTILS", "ZIPPER.ZIP", "The zipper utility carried on"},
    {"UTILS/README.TXT", "UTILS", "README.TXT", "Read me first"},
    // Only in DESCRIPT.ION, whose ^D ends the description.
    {"UTILS/LISTER.COM", "UTILS", "LISTER.COM", "Lists files"},
    // An empty FILES.BBS entry leaves the description to DESCRIPT.ION.
    {"UTILS/EMPTYD.TXT", "UTILS", "EMPTYD.TXT", "The ion fills an empty entry"},
    {"GAMES/DESCRIPT.ION", "GAMES", "DESCRIPT.ION", ""},
    {"GAMES/TETRIS.ZIP", "GAMES", "TETRIS.ZIP", "Tetris from the ion"},
    // The FILE_ID.DIZ's lines trimmed, blank ones left out, joined by one space.
    {"GAMES/PACMAN.ZIP", "GAMES", "PACMAN.ZIP", "Pac Man clone eat the dots v1.0"},
    {"GAMES/CHESS.ZIP", "GAMES", "CHESS.ZIP", "Chess, its DIZ last"},
    {"GAMES/SDI.ZIP", "GAMES", "SDI.ZIP", "Only a DESC.SDI"},
    {"GAMES/NESTED.ZIP", "GAMES", "NESTED.ZIP", ""},
    {"GAMES/BROKEN.ZIP", "GAMES", "BROKEN.ZIP", ""},
    {"GAMES/NOTZIP.ZIP", "GAMES", "NOTZIP.ZIP", ""},
    {"GAMES/BOARD.TGZ", "GAMES", "BOARD.TGZ", "A board game in a tgz"},
    // The folder's own name and its parents, as many as fit.
    {"DOS/GAMES/ARCADE/CLASSIC/INVADE.ZIP", "GAMES/ARCADE/CLASSIC", "INVADE.ZIP", "Space invaders"},
};

std::vector<std::string> Sorted(std::vector<std::string> records) {
  std::sort(records.begin(), records.end());
  return records;
}

class EachImage : public ImageFilter, public ::testing::WithParamInterface<const char*> {};

TEST_P(EachImage, GivesOneRecordPerFileWithItsDescription) {
  IMAGE_OR_SKIP(path, GetParam());
  const ImportRun run = Import(path);
  std::vector<std::string> expected;
  for (const Expected& e : kTree) {
    const auto size = fs::file_size(TheImages().Path("tree") / e.path);
    const std::string date = std::string(e.path) == "README.TXT" ? "030601" : "940315";
    expected.push_back(Record({"", e.directory, e.name, "", std::to_string(size), "", date, e.descript}));
  }
  EXPECT_EQ(Sorted(run.records), Sorted(expected));
  // Read to its end: the progress figure is the whole image.
  EXPECT_EQ(run.size, int32_t(fs::file_size(path)));
  EXPECT_EQ(run.endPosition, run.size);
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, EachImage,
                         ::testing::Values("plain.iso", "joliet.iso", "rock.iso", "tree.zip", "tree.tar", "tree.tgz",
                                           "tree.7z", "tree.cpio"),
                         [](const ::testing::TestParamInfo<const char*>& image) {
                           std::string name = image.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST_F(ImageFilter, LinksFoldersAndDevicesAreNoRecords) {
  IMAGE_OR_SKIP(path, "links.tar");
  const ImportRun run = Import(path);
  ASSERT_EQ(run.records.size(), 1u);
  EXPECT_EQ(Split(run.records[0]).name, "REAL.TXT");
  EXPECT_EQ(Split(run.records[0]).directory, "LINKS");
}

TEST_F(ImageFilter, NamesComeInCodePage437) {
  IMAGE_OR_SKIP(zip, "names.zip");
  const ImportRun names = Import(zip);
  std::vector<std::string> got;
  for (const std::string& r : names.records) got.push_back(Split(r).name);
  // A name without the UTF-8 mark is the era's code page already; a UTF-8 name is converted,
  // "?" for what the code page lacks.
  EXPECT_EQ(Sorted(got), Sorted({"CAF\x90.TXT", "??.TXT"}));
}

TEST_F(ImageFilter, LongNameStartsTheDescription) {
  IMAGE_OR_SKIP(path, "longnames.iso");
  const ImportRun run = Import(path);
  std::vector<std::string> got;
  for (const std::string& r : run.records) {
    const Fields f = Split(r);
    got.push_back(f.name + "|" + f.descript);
  }
  EXPECT_EQ(Sorted(got), Sorted({"A rather lon|A rather long file name.txt Described by its ion",
                                 "Caf\x82 menu.tx|Caf\x82 menu.txt", "DESCRIPT.ION|"}));
}

// The progress figures are 32-bit: an image of 2 GiB or more counts both in larger units, and the
// bar still ends full.
TEST_F(ImageFilter, ImageOfTwoGigabytesOrMoreCountsInLargerUnits) {
  IMAGE_OR_SKIP(path, "big.tar");
  const ImportRun run = Import(path);
  const auto bytes = fs::file_size(path);
  ASSERT_GT(bytes, std::uintmax_t(INT32_MAX));
  EXPECT_EQ(run.size, int32_t(bytes >> 1));
  EXPECT_EQ(run.endPosition, run.size);
  ASSERT_EQ(run.records.size(), 1u);
  EXPECT_EQ(Split(run.records[0]).size, "3072M");
}

TEST_F(ImageFilter, SelfExtractingZipInADiscImageIsReadThroughItsDirectory) {
  IMAGE_OR_SKIP(path, "sfx.iso");
  const ImportRun run = Import(path);
  ASSERT_EQ(run.records.size(), 1u);
  EXPECT_EQ(Split(run.records[0]).name, "SETUP.EXE");
  EXPECT_EQ(Split(run.records[0]).descript, "Self-extracting");
}

TEST_F(ImageFilter, DamagedImageStopsWithAMessageAfterItsFirstRecords) {
  IMAGE_OR_SKIP(path, "damaged.iso");
  const ImportRun run = Import(path);
  EXPECT_GT(run.records.size(), 0u);
  EXPECT_LT(run.records.size(), std::size(kTree));
  const auto& boxes = RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Disc Image Import");
  EXPECT_NE(boxes[0].text.find("damaged"), std::string::npos) << boxes[0].text;
  EXPECT_LE(run.endPosition, run.size);
}

// A read that fails anywhere (the image's directory, a folder's FILES.BBS, an archive searched for
// its FILE_ID.DIZ) fails the import with the cause; a read that moves fewer bytes than asked
// changes nothing. Never a record without the description it should have had.
TEST_F(ImageFilter, AReadFaultAnywhereFailsTheImportOrChangesNothing) {
  for (const char* name : {"rock.iso", "tree.zip", "tree.tgz"}) {
    const std::string path = Image(name);
    if (path.empty()) continue;
    const ImportRun clean = Import(path);
    for (const char* error : {"EIO", "short"}) {
      for (int call = 1;; ++call) {
        SCOPED_TRACE(std::string(name) + " read " + std::to_string(call) + " " + error);
        ASSERT_TRUE(ArmIoFault(("read:" + std::to_string(call) + ":" + error).c_str()));
        int32_t size = 0;
        std::vector<std::string> records;
        FilterResult last = 0;
        if (OpenIndexFile(path.c_str(), &size) == 1) {
          char record[FILTER_RECORD_BUFFER];
          while ((last = ReadNextRecord(nullptr, record)) == 1) records.emplace_back(record);
          CloseIndexFile();
        } else {
          last = FILTER_READ_ERROR;  // not opened: the host says it cannot open the file
        }
        const bool fired = IoFaultFired();
        DisarmIoFault();
        if (!fired) break;
        if (std::string(error) == "short" || last != FILTER_READ_ERROR) {
          EXPECT_EQ(last, 0);
          EXPECT_EQ(records, clean.records);
        }
      }
    }
  }
}

TEST_F(ImageFilter, WhatIsNoImageDoesNotOpen) {
  int32_t size = 0;
  const std::string text = WriteListing("INDEX.TXT", "GAMES  This is a listing, not an image.\r\n");
  EXPECT_EQ(OpenIndexFile(text.c_str(), &size), 0);
  EXPECT_EQ(OpenIndexFile((text + ".missing").c_str(), &size), 0);
  // An empty file is an empty archive: it opens and has no records.
  const ImportRun empty = Import(WriteListing("EMPTY.ZIP", ""));
  EXPECT_TRUE(empty.records.empty());
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(empty.endPosition, 0);
}

}  // namespace
