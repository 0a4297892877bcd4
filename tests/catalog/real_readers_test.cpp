// Other dBase programs agree with us: Debian's python3-dbfread reads the catalogs we write, and
// we open and search the files python3-dbf writes.
#include "tests/catalog/catalog_fixture.h"

#include "catalog/catalog.h"
#include "search/search_engine.h"

#include <cstdio>
#include <cstring>

namespace {

// An absolute path keeps PATH from picking another interpreter. The one at this path must be able
// to import both dbfread and dbf.
constexpr const char* kPython = "/usr/bin/python3";

// Only standard output is captured and returned. A script that exits with an error fails the test
// at the pclose check, yet its partial output still comes back to the caller.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // pclose waits for the command to end, so a file the script writes is complete before the caller
  // opens it.
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
  return output;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Gathers the names of the hits in the order the scan reports them, and always returns true so
// that it never ends the scan itself.
class Hits : public SearchObserver {
 public:
  void OnRange(long) override {}
  bool OnHit(int slot) override {
    char text[256];
    // The slot counts within the chunk now in the scan buffer, and a later chunk reuses it, so the
    // name has to be copied out during this call.
    GetField(g_hScanBuffer, WORD(slot), FIELD_NAME, text);
    names.push_back(TrimRight(text));
    return true;
  }
  void OnChunkDone(long) override {}
  std::vector<std::string> names;
};

}  // namespace

TEST_F(CatalogTest, DbfreadReadsOurCatalogWithTheSameNamesCountAndValues) {
  const std::vector<RecordFields> fields = {
      {"GAMES", "CHESS.ZIP", "A chess program with an opening book", "940315"},
      {"UTIL/ARC", "PKZIP.EXE", "The archiver", "931201"},
      {"TEXT", "README.TXT", "", "      "},
  };
  std::vector<std::string> records;
  for (const RecordFields& f : fields) records.push_back(MakeRecord(f));
  const std::string path = WriteCatalog("ours.dbf", records);

  // Strict decoding turns an undecodable byte into an error exit. The join accepts strings only,
  // so a column read as a number or None would fail too.
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437', char_decode_errors='strict')\n"
      "print(','.join(t.field_names))\n"
      "print(len(t))\n"
      "for r in t: print('|'.join(r.values()))\n";
  WriteBytes(PathOf("read.py"), script);
  const std::string output = RunCommand(std::string(kPython) + " " + PathOf("read.py") + " " + path);

  // Drive and Version are empty, so the third record becomes "|TEXT|README.TXT||1234|A||": its
  // blank date is trimmed to nothing, as the reader does, and its description is empty.
  std::string expected = "Drive,Directory,Name,Version,Size,Type,Date,Descript\n3\n";
  for (const RecordFields& f : fields)
    expected +=
        "|" + f.directory + "|" + f.name + "||1234|A|" + TrimRight(f.date) + "|" + f.description + "\n";
  EXPECT_EQ(output, expected);
}

TEST_F(CatalogTest, WeOpenAndSearchFilesOtherDbaseProgramsWrote) {
  const std::string path = PathOf("theirs.dbf");
  // The widths add up to 117, and the deletion mark makes each record 118 bytes, the same layout
  // as our own catalogs.
  const std::string script =
      "import sys, dbf\n"
      "t = dbf.Table(sys.argv[1], 'Drive C(4); Directory C(20); Name C(12); Version C(3); Size C(7); "
      "Type C(1); Date C(6); Descript C(64)', dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('', 'GAMES', 'CHESS.ZIP', '', '1234', 'A', '940315', 'A chess program'))\n"
      "t.append(('', 'UTIL', 'PKZIP.EXE', '204', '42000', 'A', '931201', 'The archiver'))\n"
      "t.append(('', 'GAMES', 'GO.ZIP', '', '999', 'A', '950101', 'Go against the machine'))\n"
      "t.close()\n";
  WriteBytes(PathOf("write.py"), script);
  RunCommand(std::string(kPython) + " " + PathOf("write.py") + " " + path);

  // And one of our own making with the memo-file version and an end-of-file byte.
  std::string handMade = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 64}, 2, 0x83);
  handMade += MakeRecord({"GAMES", "TETRIS.ZIP", "Falling blocks"});
  handMade += MakeRecord({"UTIL", "LIST.COM", "A file viewer"});
  // This byte follows the two records the header counts, and must not show up as a third.
  handMade += '\x1A';
  WriteBytes(PathOf("memo.dbf"), handMade);

  const struct {
    std::string path;
    DWORD count;
    std::vector<std::string> hits;
  } cases[] = {{path, 3, {"CHESS.ZIP", "GO.ZIP"}}, {PathOf("memo.dbf"), 2, {"TETRIS.ZIP"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const HFILE file = OpenForSearch(c.path);
    // Without an open file the checks below mean nothing, so this one ends the test.
    ASSERT_GE(file, 0);
    EXPECT_EQ(CatalogOpenedLast().fieldCount, 8);
    EXPECT_EQ(CatalogRecordCount(), c.count);
    // Zeroing leaves the other criteria empty, so only the directory decides.
    Criteria criteria = {};
    // Lower case finds GAMES only while case matching is off.
    std::strcpy(criteria[FIELD_DIRECTORY], "games");
    Hits hits;
    EXPECT_EQ(ScanCatalog(file, criteria, hits), long(c.hits.size()));
    EXPECT_EQ(hits.names, c.hits);
    CloseCatalog(file);
  }
}

// The header says code page 437 (language driver 0x01 at byte 29), so a reader that is given no
// encoding decodes the bytes above 127 as we do: box drawing, accented letters, the pound sign.
TEST_F(CatalogTest, OurCatalogsDeclareCodePage437SoReadersNeedNoEncoding) {
  // The literal is split after \x9C because a hex escape swallows all hex digits that follow: the
  // 5 would become part of it.
  const std::string path = WriteCatalog("high.dbf", {MakeRecord({"SPI\x8A"
                                                                 "LE",
                                                                 "CAF\x90.ZIP",
                                                                 "\xC9\xCD\xBB Men\x81 \x9C"
                                                                 "5 \xE1"})});
  const std::string bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 29u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x01);

  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
      "for r in t: print('|'.join([r['Directory'], r['Name'], r['Descript']]))\n";
  WriteBytes(PathOf("read_plain.py"), script);
  // Output to a pipe otherwise takes its encoding from the locale, which may lack these
  // characters. The expected text is UTF-8.
  const std::string output = RunCommand("PYTHONIOENCODING=utf-8 " + std::string(kPython) + " " +
                                        PathOf("read_plain.py") + " " + path);
  EXPECT_EQ(output, "SPIèLE|CAFÉ.ZIP|╔═╗ Menü £5 ß\n");
}
