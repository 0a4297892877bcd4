// The catalog file as written and as accepted, and the field access to the buffers.
#include "tests/catalog/catalog_fixture.h"

#include "catalog/catalog.h"
#include "platform/files.h"
#include "platform/memory.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>

namespace {

// Sets a file's modification time to noon local time of the given day.
void SetModified(const std::string& path, int year, int month, int day) {
  // A tm counts years from 1900 and months from 0, so 15 March 1994 is set as 94, 2 and 15.
  std::tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  // A negative value lets mktime work out whether daylight saving applies on that day. With noon
  // as the hour, a shift of one hour could not move the date anyway.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// A plain char may be signed, and a byte such as 0xE1 would then widen to a negative number. The
// cast keeps the result within 0 to 255, and at() throws when the offset is past the end.
unsigned Byte(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes.at(at));
}

// Fills scan-buffer slots with records; returns the bytes as written.
void FillScanBuffer(const std::vector<std::string>& records) {
  // Records are packed from slot 0 with no gap, so with 118-byte records slot n starts at n * 118.
  // The copy has no bounds check: callers must keep the total within the block. Slots after the
  // last record keep what they held.
  BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
  ASSERT_NE(scan, nullptr);
  size_t at = 0;
  for (const std::string& record : records) {
    std::memcpy(scan + at, record.data(), record.size());
    at += record.size();
  }
  GlobalUnlock(g_hScanBuffer);
}

// Copies the whole block while it is locked, so that a test can hold a snapshot and compare it
// after later calls have changed the block.
std::string BlockBytes(HGLOBAL block) {
  const char* base = static_cast<const char*>(GlobalLock(block));
  std::string bytes(base, base + kWorkBlockSize);
  GlobalUnlock(block);
  return bytes;
}

}  // namespace

TEST_F(CatalogTest, CreatedCatalogHasTheHeaderDescriptorsAndTerminator) {
  const std::string listing = PathOf("INDEX");
  WriteBytes(listing, "listing\n");
  SetModified(listing, 1994, 3, 15);
  const std::string path = PathOf("new.dbf");
  const HFILE file = CreateCatalog(path.c_str(), kCatalogSchema, listing.c_str());
  ASSERT_GE(file, 0);
  // The file stands right after the 32-byte header, eight descriptors and the terminator: 32 * 9 +
  // 1 = 289, where the first record belongs.
  EXPECT_EQ(SeekFile(file, 0, FILE_CURRENT), 289);
  ASSERT_TRUE(CloseCatalog(file));

  const std::string bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 289u);
  // In order: version 3; the listing's date as 94, 3, 15; a record count of 0; the header length
  // 0x0121 = 289; the record length 0x76 = 118. The explicit length of 12 is needed because the
  // string would otherwise end at its first zero byte.
  const std::string expectedHeader("\x03\x5E\x03\x0F\0\0\0\0\x21\x01\x76\0", 12);
  EXPECT_EQ(bytes.substr(0, 12), expectedHeader);
  std::string reserved(20, '\0');
  // The string starts at header offset 12, so header offset 29 is its index 17.
  reserved[29 - 12] = '\x01';  // the language driver: code page 437
  EXPECT_EQ(bytes.substr(12, 20), reserved);
  EXPECT_EQ(Byte(bytes, 288), 0x0Du);

  const struct {
    const char* name;
    unsigned length;
  } fields[] = {{"Drive", 4}, {"Directory", 20}, {"Name", 12}, {"Version", 3},
                {"Size", 7},  {"Type", 1},       {"Date", 6},  {"Descript", 64}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(fields[i].name);
    // Descriptor i starts at 32 + 32 * i, the first one following the header block; Name, with i =
    // 2, is at offset 96.
    const std::string d = bytes.substr(32 + 32 * size_t(i), 32);
    std::string name(fields[i].name);
    name.resize(11, '\0');  // zero-filled up to and including offset 10
    EXPECT_EQ(d.substr(0, 11), name);
    EXPECT_EQ(d[11], 'C');
    EXPECT_EQ(d.substr(12, 4), std::string(4, '\0'));
    EXPECT_EQ(Byte(d, 16), fields[i].length);
    EXPECT_EQ(Byte(d, 17), 0u);
    EXPECT_EQ(d.substr(18), std::string(14, ' '));
  }
}

TEST_F(CatalogTest, HeaderDateComesFromTheListingOrToday) {
  const std::string listing = PathOf("INDEX");
  WriteBytes(listing, "x");
  SetModified(listing, 2001, 7, 4);
  const std::string path = PathOf("a.dbf");
  CloseCatalog(CreateCatalog(path.c_str(), kCatalogSchema, listing.c_str()));
  std::string bytes = ReadBytes(path);
  // The year is one byte that counts from 1900, so 2001 is stored as 101. The month is stored from
  // 1, unlike tm_mon, which is why the check for today adds 1 to it.
  EXPECT_EQ(Byte(bytes, 1), 101u);
  EXPECT_EQ(Byte(bytes, 2), 7u);
  EXPECT_EQ(Byte(bytes, 3), 4u);

  // A listing whose time stamp cannot be read dates the catalog today.
  const std::time_t now = std::time(nullptr);
  std::tm today = {};
  localtime_r(&now, &today);
  CloseCatalog(CreateCatalog(path.c_str(), kCatalogSchema, PathOf("missing").c_str()));
  bytes = ReadBytes(path);
  EXPECT_EQ(Byte(bytes, 1), unsigned(today.tm_year));
  EXPECT_EQ(Byte(bytes, 2), unsigned(today.tm_mon + 1));
  EXPECT_EQ(Byte(bytes, 3), unsigned(today.tm_mday));
}

TEST_F(CatalogTest, RecordsFollowTheHeaderWithoutEndByteAndTheCountIsRewritten) {
  std::vector<std::string> records;
  for (int i = 0; i < 1000; ++i)
    records.push_back(MakeRecord({"DIR", "F" + std::to_string(i), "d", "940101"}));
  const std::string path = WriteCatalog("big.dbf", records);
  const std::string bytes = ReadBytes(path);
  // 289 + 1000 * 118 = 118289, which leaves no room for an end-of-file byte after the last record.
  ASSERT_EQ(bytes.size(), 118289u);
  EXPECT_EQ(bytes.substr(118289 - 118), records.back());
  EXPECT_EQ(bytes.substr(4, 4), std::string("\xE8\x03\0\0", 4));

  const HFILE file = OpenCatalog(path.c_str(), TRUE);
  ASSERT_GE(file, 0);
  // The count is written as given and not derived from the file, which still holds 1000 records.
  // 1234 is 0x04D2, hence the bytes D2 04 00 00.
  ASSERT_TRUE(WriteRecordCount(file, 1234));
  CloseCatalog(file);
  EXPECT_EQ(ReadBytes(path).substr(4, 4), std::string("\xD2\x04\0\0", 4));
}

TEST_F(CatalogTest, AppendTakesOnlyRecordsOfTheRecordLength) {
  const std::string path = PathOf("a.dbf");
  const HFILE file = CreateCatalog(path.c_str(), kCatalogSchema, nullptr);
  ASSERT_GE(file, 0);
  const std::string record = MakeRecord({"DIR", "NAME", "desc"});
  const struct {
    std::string text;
    BOOL written;
    long size;
  } cases[] = {{record.substr(0, 117), FALSE, 289}, {record + "x", FALSE, 289}, {record, TRUE, 289 + 118}};
  // The cases share one file, so their order matters: the two refused lengths, 117 and 119, must
  // leave it at 289 bytes before the right one adds its 118. Seeking to the end yields the size
  // and also leaves the file positioned for the next append.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(AppendRecord(file, c.text.c_str()), c.written);
    EXPECT_EQ(SeekFile(file, 0, FILE_END), c.size);
  }
  CloseCatalog(file);
}

TEST_F(CatalogTest, PartlyWrittenRecordIsCutBack) {
  const std::string path = PathOf("full.dbf");
  const HFILE file = CreateCatalog(path.c_str(), kCatalogSchema, nullptr);
  ASSERT_GE(file, 0);
  const std::string record = MakeRecord({"DIR", "NAME", "desc"});
  ASSERT_TRUE(AppendRecord(file, record.c_str()));

  // The file may grow only 50 bytes more: the next record reaches the disk in part.
  rlimit old = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when a write would pass the file size limit. Ignored,
  // it lets the write come back short or with an error, which AppendRecord then has to handle.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // The limit is 457 bytes, and 407 are in use, so 50 of the next record's 118 bytes fit. Lowering
  // just the soft limit allows it to be raised again afterwards.
  small.rlim_cur = 289 + 118 + 50;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOL appended = AppendRecord(file, record.c_str());
  // The limit and the signal handling apply to the whole process. They are put back before the
  // checks, so that a failing check cannot leave them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(appended);
  EXPECT_EQ(FileSizeOf(path.c_str()), 289 + 118);
  // The file stays aligned: the next record lands right after the last whole one.
  ASSERT_TRUE(AppendRecord(file, record.c_str()));
  CloseCatalog(file);
  EXPECT_EQ(ReadBytes(path).size(), 289u + 2 * 118);
}

TEST_F(CatalogTest, CreateReplacesALargerCatalog) {
  const std::string path = WriteCatalog("a.dbf", {MakeRecord({"A", "B", "C"}), MakeRecord({"A", "B", "C"})});
  // The old file has 289 + 2 * 118 = 525 bytes. A create that merely overwrote the start would
  // leave both records behind the new header.
  CloseCatalog(CreateCatalog(path.c_str(), kCatalogSchema, nullptr));
  EXPECT_EQ(ReadBytes(path).size(), 289u);
}

TEST_F(CatalogTest, OpenLoadsTheStateAndStandsAtTheFirstRecord) {
  const std::string path = WriteCatalog("a.dbf", {MakeRecord({"A", "B", "C"}), MakeRecord({"D", "E", "F"})});
  const HFILE file = OpenForSearch(path);
  ASSERT_GE(file, 0);
  EXPECT_EQ(CatalogOpenedLast().fieldCount, 8);
  // 508 records of 118 bytes take 59944 bytes of the scan buffer.
  EXPECT_EQ(CatalogOpenedLast().recordsPerChunk, 508);
  EXPECT_EQ(CatalogRecordCount(), 2u);
  EXPECT_EQ(CatalogRecordLength(), 118);
  EXPECT_EQ(CatalogFieldLength(7), 64);
  // Fields are numbered from 0, so 7 is the last of the eight; a number past it has length 0
  // rather than being an error.
  EXPECT_EQ(CatalogFieldLength(8), 0);
  EXPECT_EQ(SeekFile(file, 0, FILE_CURRENT), 289);
  CloseCatalog(file);
}

// A foreign catalog may pad its header past the terminator: its records start at the header
// length, for reading and for appending, or every field would be read a byte off and an append
// would land inside the last record.
TEST_F(CatalogTest, RecordsStartAtTheHeaderLength) {
  const std::vector<int> schema = {4, 20, 12, 3, 7, 1, 6, 64};
  const std::string first = MakeRecord({"DIR", "FIRST.ZIP", "the first"});
  // The extra zero byte sits at offset 289, behind the terminator, and moves the first record to
  // 290. The length bytes must be patched to match, low byte first: 290 is 0x0122.
  std::string header = DbaseHeader(schema, 1) + '\0';
  header[8] = char(290);
  header[9] = char(290 >> 8);
  const std::string path = PathOf("padded.dbf");
  WriteBytes(path, header + first);

  HFILE file = OpenCatalog(path.c_str(), FALSE);
  ASSERT_GE(file, 0);
  EXPECT_EQ(SeekFile(file, 0, FILE_CURRENT), 290);
  char bytes[118];
  ASSERT_EQ(ReadFile(file, bytes, sizeof bytes), 118);
  EXPECT_EQ(std::string(bytes, sizeof bytes), first);
  CloseCatalog(file);

  file = OpenCatalog(path.c_str(), TRUE);
  ASSERT_GE(file, 0);
  DWORD kept = 0;
  // Appending takes three steps: BeginAppend reports the records already there, QueueRecord
  // accepts a new one, and CommitRecords puts it in the file along with the new count.
  ASSERT_TRUE(BeginAppend(file, &kept));
  EXPECT_EQ(kept, 1u);
  const std::string second = MakeRecord({"DIR", "SECOND.ZIP", "the second"});
  EXPECT_EQ(QueueRecord(second.c_str()), kRecordQueued);
  EXPECT_EQ(CommitRecords(), kCommitted);
  CloseCatalog(file);
  const std::string after = ReadBytes(path);
  // The second record must start at 290 + 118 = 408. Counted from the terminator instead, it would
  // start at 407 and overwrite the last byte of the first.
  EXPECT_EQ(after.substr(290), first + second);
  EXPECT_EQ(after[4], 2);

  // A header length with no room for the terminator is no header.
  header = DbaseHeader(schema, 1);
  // 288 covers the header block and the eight descriptors exactly, so the terminator at offset 288
  // would already belong to the first record.
  header[8] = char(288);
  header[9] = char(288 >> 8);
  WriteBytes(path, header + first);
  EXPECT_EQ(OpenCatalog(path.c_str(), FALSE), kCatalogCannotOpen);
}

TEST_F(CatalogTest, FieldNamesWidthsAndIndexDateComeFromTheFileOpenedLast) {
  // Ours, made from the schema, and a foreign one with space-padded names and another date.
  const std::string ours = WriteCatalog("ours.dbf", {});
  std::string foreign = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 64, 9}, 0);
  foreign[1] = char(101);  // 2001
  // The descriptor of field i starts at 32 * (i + 1), so 32 * 9 is field 8 and 32 * 8 is field 7.
  // A name takes up the first 11 bytes of its descriptor; this one fills them all, so a reader
  // must stop by count and not look for a zero.
  foreign.replace(32 * 9, 11, "LONGESTNAME");
  foreign.replace(32 * 8, 11, "Drive      ");
  WriteBytes(PathOf("foreign.dbf"), foreign);

  HFILE file = OpenForSearch(ours);
  CatalogFieldInfo field{};
  ASSERT_TRUE(CatalogFieldAt(1, &field));
  EXPECT_STREQ(field.name, "Directory");
  EXPECT_EQ(field.length, 20);
  ASSERT_TRUE(CatalogFieldAt(7, &field));
  EXPECT_STREQ(field.name, "Descript");
  EXPECT_FALSE(CatalogFieldAt(8, &field));
  EXPECT_FALSE(CatalogFieldAt(-1, &field));
  CloseCatalog(file);

  file = OpenForSearch(PathOf("foreign.dbf"));
  ASSERT_TRUE(CatalogFieldAt(7, &field));
  EXPECT_STREQ(field.name, "Drive");  // the padding is not part of the name
  ASSERT_TRUE(CatalogFieldAt(8, &field));
  EXPECT_STREQ(field.name, "LONGESTNAME");  // all eleven bytes, no terminator in the file
  EXPECT_EQ(field.length, 9);
  // The year byte 101 gives 1900 + 101 = 2001. Month 3 and day 15 are the ones DbaseHeader writes
  // into each header.
  const CatalogDate date = CatalogIndexDate();
  EXPECT_EQ(date.year, 2001);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 15);
  CloseCatalog(file);
}

TEST(RecordDirectoryTest, TakesTheDirectoryFieldOrWhatOfItTheStringHolds) {
  const std::string whole = MakeRecord({"msdos/games", "CHESS.ZIP", "A chess program"});
  const struct {
    std::string record;
    int maxLength;
    int expected;
  } cases[] = {
      {whole, 512, 20},  // the field with its trailing spaces
      {" A:  msdos", 512, 5}, {" A:  ", 512, 0},
      {"", 512, 0},           {whole, 12, 7},  // never past maxLength, NUL or not
  };
  // The directory starts at offset 5, so the length is what remains after it, at most 20: the 10
  // characters of the second case leave 5, and a maxLength of 12 leaves 12 - 5 = 7.
  for (const auto& c : cases) {
    const char* start = nullptr;
    EXPECT_EQ(RecordDirectory(c.record.c_str(), c.maxLength, &start), c.expected) << c.record;
    EXPECT_EQ(start, c.record.c_str() + 5);
  }
  const char* start = nullptr;
  ASSERT_EQ(RecordDirectory(whole.c_str(), 512, &start), 20);
  EXPECT_EQ(std::string(start, 20), whole.substr(5, 20));
}

TEST_F(CatalogTest, OpenAcceptsBothDbaseVersionsAndRefusesLayoutsItCannotReadSafely) {
  const std::vector<int> schema = {4, 20, 12, 3, 7, 1, 6, 64};
  const std::string record = MakeRecord({"A", "B", "C"});
  std::string wrongLength = DbaseHeader(schema, 1);
  // The fields add up to 117, and the status byte makes 118; a stated 119 contradicts the
  // descriptors.
  wrongLength[10] = char(119);
  std::string zeroLength = DbaseHeader(schema, 1);
  zeroLength[10] = zeroLength[11] = 0;
  std::string hugeLength = DbaseHeader(std::vector<int>(8, 0), 1);
  hugeLength[10] = char(60001 & 0xFF);
  hugeLength[11] = char(60001 >> 8);
  const std::string full = DbaseHeader(schema, 1) + record;
  // An expected 0 stands for any valid handle; other values must match exactly. The seven-field
  // case also adds up to 117, so its record length is consistent and the field count alone is what
  // gets it refused. The case cut at 288 bytes lacks just the terminator.
  const struct {
    const char* what;
    std::string bytes;
    HFILE expected;
  } cases[] = {
      {"version 3", full, 0},
      {"version 0x83", DbaseHeader(schema, 1, 0x83) + record, 0},
      {"version 0x30", DbaseHeader(schema, 1, 0x30) + record, kCatalogCannotOpen},
      {"version 0x8B", DbaseHeader(schema, 1, 0x8B) + record, kCatalogCannotOpen},
      {"seven fields", DbaseHeader({4, 20, 12, 3, 7, 1, 70}, 1), kCatalogCannotOpen},
      {"twenty fields", DbaseHeader(std::vector<int>(20, 5), 0), 0},
      {"twenty-one fields", DbaseHeader(std::vector<int>(21, 5), 0), kCatalogCannotOpen},
      {"record length 0", zeroLength, kCatalogCannotOpen},
      {"record length 60001", hugeLength, kCatalogCannotOpen},
      {"record length not 1 + fields", wrongLength, kCatalogCannotOpen},
      {"ends inside the descriptors", full.substr(0, 200), kCatalogCannotOpen},
      {"ends before the terminator", full.substr(0, 288), kCatalogCannotOpen},
      {"ends inside the header", full.substr(0, 20), kCatalogCannotOpen},
      {"empty", "", kCatalogCannotOpen},
  };
  // This catalog is reopened at the start of each pass, because an accepted case replaces the
  // state that the next refusal is checked against.
  const std::string own = WriteCatalog("own.dbf", {record});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each refusal leaves the state of the catalog opened before.
    CloseCatalog(OpenForSearch(own));
    const std::string path = PathOf("foreign.dbf");
    WriteBytes(path, c.bytes);
    const HFILE file = OpenCatalog(path.c_str(), FALSE);
    if (c.expected == 0) {
      EXPECT_GE(file, 0);
      CloseCatalog(file);
    } else {
      EXPECT_EQ(file, c.expected);
      EXPECT_EQ(CatalogOpenedLast().fieldCount, 8);
      EXPECT_EQ(CatalogRecordLength(), 118);
      EXPECT_EQ(CatalogRecordCount(), 1u);
      // The refused file was closed again: an exclusive open of it succeeds.
      const HFILE again = OpenFile(path.c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE);
      EXPECT_GE(again, 0);
      CloseFile(again);
    }
  }
}

TEST_F(CatalogTest, OpenFailsWithoutAFileOrAWorkBlock) {
  EXPECT_EQ(OpenCatalog(PathOf("missing.dbf").c_str(), FALSE), kCatalogCannotOpen);
  EXPECT_EQ(OpenCatalog("", FALSE), kCatalogCannotOpen);
  const std::string path = WriteCatalog("a.dbf", {});
  // SetUp has already allocated the blocks, so they are freed first; the armed failure then hits
  // the first allocation made anew. The catalog itself is valid, which ties the different error
  // code to the missing block.
  FreeWorkBlocks();
  FailNextAllocations(1);  // the scan buffer
  AllocateWorkBlocks();
  EXPECT_EQ(g_hScanBuffer, 0u);
  EXPECT_EQ(OpenCatalog(path.c_str(), FALSE), kCatalogNoWorkBlock);
}

TEST_F(CatalogTest, UpdateOpensAreExclusiveAndReadOnlyOpensShared) {
  const std::string path = WriteCatalog("a.dbf", {MakeRecord({"A", "B", "C"})});
  const HFILE reader = OpenCatalog(path.c_str(), FALSE);
  ASSERT_GE(reader, 0);
  const HFILE second = OpenCatalog(path.c_str(), FALSE);
  EXPECT_GE(second, 0);
  // An import into a catalog that is being searched fails, and so does creating it anew.
  EXPECT_EQ(OpenCatalog(path.c_str(), TRUE), kCatalogCannotOpen);
  // A create that went ahead here would empty the file under its readers. The size check at the
  // end of the test confirms that the record survived.
  EXPECT_EQ(CreateCatalog(path.c_str(), kCatalogSchema, nullptr), kCatalogCannotOpen);
  CloseCatalog(second);
  CloseCatalog(reader);

  const HFILE writer = OpenCatalog(path.c_str(), TRUE);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(OpenCatalog(path.c_str(), FALSE), kCatalogCannotOpen);
  CloseCatalog(writer);
  EXPECT_EQ(ReadBytes(path).size(), 289u + 118);
}

TEST_F(CatalogTest, GetFieldReadsThroughTheDescriptorTable) {
  // Opening loads the descriptor table that GetField relies on, and the table stays in use after
  // the file is closed. An empty catalog is enough, since the records are put straight into the
  // scan buffer.
  CloseCatalog(OpenForSearch(WriteCatalog("a.dbf", {})));
  std::vector<std::string> records;
  for (int i = 0; i < 4; ++i)
    records.push_back(MakeRecord({"DIR", "NAME", "Description " + std::to_string(i)}));
  records[0].replace(1, 4, "C:  ");
  // Name starts at offset 25 and is 12 bytes wide. The zero byte ends the text early, so the
  // letters after it must not be returned.
  records[1].replace(25, 12, std::string("AB\0DEFGHIJKL", 12));
  FillScanBuffer(records);
  char text[256];
  GetField(g_hScanBuffer, 3, FIELD_DESCRIPT, text);
  // Slot 3 starts at 3 * 118 = 354 and Descript lies 54 bytes into the record, which gives 408.
  // The field fills its 64 bytes, so the text has no shorter end.
  EXPECT_EQ(std::string(text), BlockBytes(g_hScanBuffer).substr(408, 64));
  EXPECT_EQ(std::string(text).size(), 64u);
  GetField(g_hScanBuffer, 0, FIELD_DRIVE, text);
  EXPECT_STREQ(text, "C:  ");
  GetField(g_hScanBuffer, 1, FIELD_NAME, text);
  EXPECT_STREQ(text, "AB");
  GetField(g_hScanBuffer, 0, 8, text);  // past the last field
  EXPECT_STREQ(text, "");
  GetField(g_hScanBuffer, 508, FIELD_DESCRIPT, text);  // past the block
  EXPECT_STREQ(text, "");
}

TEST_F(CatalogTest, CopyHitRecordMovesExactlyOneRecord) {
  CloseCatalog(OpenForSearch(WriteCatalog("a.dbf", {})));
  // The dots fill the other slots, so a copy from a wrong slot or a shifted offset would show up
  // in the comparison.
  std::vector<std::string> records(508, std::string(118, '.'));
  records[507] = MakeRecord({"LAST", "SLOT", "the record of slot 507"});
  FillScanBuffer(records);
  const std::string before = BlockBytes(g_hResultsBuffer);
  CopyHitRecord(507, 499);
  const std::string after = BlockBytes(g_hResultsBuffer);
  // Results slot 499 covers bytes 499 * 118 = 58882 up to 59000. Comparing both sides with the
  // snapshot proves that its neighbours were left alone.
  EXPECT_EQ(after.substr(0, 58882), before.substr(0, 58882));
  EXPECT_EQ(after.substr(58882, 118), records[507]);
  EXPECT_EQ(after.substr(59000), before.substr(59000));
  CopyHitRecord(0, 500);  // no slot 500: nothing written
  EXPECT_EQ(BlockBytes(g_hResultsBuffer), after);
}

TEST_F(CatalogTest, ResultsKeepTheLayoutTheyWereFilledWith) {
  const std::string own = WriteCatalog("own.dbf", {});
  CloseCatalog(OpenForSearch(own));
  FillScanBuffer({MakeRecord({"GAMES", "CHESS.ZIP", "A chess program"})});
  CopyHitRecord(0, 0);
  char text[256];
  // Run after each later open, this reads the same hit again. Read through the layout of the
  // ten-field file, Name would be a single byte at offset 3 instead of twelve at offset 25.
  const auto expectHit = [&] {
    GetField(g_hResultsBuffer, 0, FIELD_NAME, text);
    EXPECT_STREQ(text, "CHESS.ZIP   ");
    GetField(g_hResultsBuffer, 0, FIELD_DESCRIPT, text);
    EXPECT_EQ(std::string(text).substr(0, 15), "A chess program");
  };

  // A foreign file that is refused, and one with another layout that opens.
  std::string refused = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 64}, 0, 0x30);
  WriteBytes(PathOf("refused.dbf"), refused);
  EXPECT_LT(OpenCatalog(PathOf("refused.dbf").c_str(), FALSE), 0);
  expectHit();
  WriteBytes(PathOf("other.dbf"), DbaseHeader({1, 1, 1, 1, 1, 1, 1, 1, 100, 100}, 0));
  const HFILE other = OpenForSearch(PathOf("other.dbf"));
  EXPECT_EQ(CatalogOpenedLast().fieldCount, 10);
  CloseCatalog(other);
  expectHit();
  // Field 9 exists in the catalog opened last but not in the layout the results were filled with,
  // and it is the latter that counts.
  GetField(g_hResultsBuffer, 0, 9, text);  // the results hold eight fields
  EXPECT_STREQ(text, "");
}

TEST_F(CatalogTest, ResultsCapacityFollowsTheRecordLength) {
  const struct {
    std::vector<int> fields;
    int capacity;
  } cases[] = {
      {{4, 20, 12, 3, 7, 1, 6, 64}, 500},   // 118
      {{4, 20, 12, 3, 7, 1, 6, 66}, 500},   // 120
      {{4, 20, 12, 3, 7, 1, 6, 67}, 495},   // 121
      {{4, 20, 12, 3, 7, 1, 6, 146}, 300},  // 200
      {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
       11},  // 5101
  };
  for (const auto& c : cases) {
    // A header without records is enough, as the capacity depends on the record length. The
    // expected values equal 60000 divided by that length, rounded down and held to 500: 120 gives
    // exactly 500, 121 gives 495 and 5101 gives 11.
    WriteBytes(PathOf("f.dbf"), DbaseHeader(c.fields, 0));
    CloseCatalog(OpenForSearch(PathOf("f.dbf")));
    EXPECT_EQ(ResultsCapacity(), c.capacity) << CatalogRecordLength();
  }
}

TEST(DirectoryListPath, IsTheCatalogNameWithTheExtensionDir) {
  char dest[16];
  EXPECT_STREQ(DirectoryListPath("/l/MAIN.DBF", dest, int(sizeof dest)), "/l/MAIN.dir");
  // The size includes the terminating zero, so 10 leaves nine characters and the new extension is
  // lost altogether.
  EXPECT_STREQ(DirectoryListPath("/lists/main.dbf", dest, 10), "/lists/ma");
}

TEST(ChangeExtension, ReplacesTheExtensionOfTheFileNameOnly) {
  const struct {
    const char* path;
    int size;
    const char* expected;
  } cases[] = {
      {"/lists/main.dbf", 64, "/lists/main.dir"},
      {"/lists/MAIN", 64, "/lists/MAIN.dir"},
      {"/a.b/c", 64, "/a.b/c.dir"},
      {"v1.2/catalog", 64, "v1.2/catalog.dir"},
      {"A.B\\C", 64, "A.B\\C.dir"},
      {"C:\\X.DBF", 64, "C:\\X.dir"},
      {"/lists/.cat", 64, "/lists/.cat.dir"},
      {"/lists/a.b.c", 64, "/lists/a.b.dir"},
      {"NAME", 64, "NAME.dir"},
      {"", 64, ".dir"},
      {"/lists/main.dbf", 10, "/lists/ma"},  // cut to fit
      {"main.dbf", 8, "main.di"},
      {"x.y/abc.dbf", 8, "x.y/abc"},  // the dot that counts is the file name's
  };
  for (const auto& c : cases) {
    char dest[64];
    // The filler makes a write past the given size visible, since dest is larger than the size
    // passed in the short cases.
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(ChangeExtension(c.path, dest, c.size, "dir"), dest);
    EXPECT_STREQ(dest, c.expected) << c.path << " in " << c.size;
    // With a size of 64, dest[64] would lie outside the array, so the check is limited to the
    // shorter sizes.
    if (c.size < 64) {
      EXPECT_EQ(dest[c.size], '#');  // nothing written past the buffer
    }
  }
}
