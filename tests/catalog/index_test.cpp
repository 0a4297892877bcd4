// The trigram index against the scan: generated catalogs searched both ways, record for record
// and byte for byte, to the end and stopped after some hits; an index extended by an append; an
// index that no longer matches its catalog (changed by another program) and one whose bytes are
// damaged anywhere, which must give the scan's hits and never a crash.
#include "tests/catalog/catalog_fixture.h"

#include "index/trigram_index.h"
#include "platform/io_faults.h"
#include "platform/memory.h"
#include "search/search_engine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <random>

namespace {

constexpr int kFieldLengths[8] = {4, 20, 12, 3, 7, 1, 6, 64};
constexpr int kFieldOffsets[8] = {1, 5, 25, 37, 40, 47, 48, 54};

struct Search {
  std::string criteria[3];  // Directory, Name, Descript
  bool matchCase = false;
  std::string from, to;
  long stopAfter = 0;
};

class IndexTest : public CatalogTest {
 protected:
  // Records of a few dozen bytes in both cases, some above 127, a 0x00 now and then.
  std::vector<std::string> Generate(int count, unsigned seed) {
    std::mt19937 random(seed);
    const std::string alphabet = std::string("aAbBqQzZ @[`{\x82\x90\xe1", 16) + "cdefghijkCDEFGHIJK0123.";
    std::vector<std::string> records;
    for (int r = 0; r < count; ++r) {
      std::string record(118, ' ');
      for (int i = 1; i < 118; ++i)
        record[size_t(i)] = random() % 40 == 0 ? '\0' : alphabet[random() % alphabet.size()];
      const char* dates[] = {"930615", "950101", "      ", "000101"};
      std::memcpy(&record[size_t(kFieldOffsets[FIELD_DATE])], dates[random() % 4], 6);
      records.push_back(record);
    }
    return records;
  }

  void Write(const std::string& name, const std::vector<std::string>& records) {
    std::string bytes = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 64}, unsigned(records.size()));
    for (const std::string& record : records) bytes += record;
    WriteBytes(PathOf(name), bytes);
  }

  // Criteria cut from the records, of one to eight bytes, in any field combination.
  Search Pick(const std::vector<std::string>& records, std::mt19937& random) {
    Search s;
    const int fields[3] = {FIELD_DIRECTORY, FIELD_NAME, FIELD_DESCRIPT};
    for (int i = 0; i < 3; ++i) {
      if (random() % 3 == 0 && !(i == 2 && s.criteria[0].empty() && s.criteria[1].empty())) continue;
      const std::string& source = records[random() % records.size()];
      const int length = kFieldLengths[fields[i]];
      const int n = 1 + int(random() % 8);
      const int at = int(random() % unsigned(length - std::min(n, length) + 1));
      std::string cut = source.substr(size_t(kFieldOffsets[fields[i]] + at), size_t(std::min(n, length)));
      cut = cut.substr(0, cut.find('\0'));
      if (cut.empty()) cut = "q";
      if (random() % 2)
        for (char& c : cut) c = char(std::tolower(static_cast<unsigned char>(c)));
      s.criteria[i] = cut;
    }
    s.matchCase = random() % 3 == 0;
    if (random() % 3 == 0) s.from = "940101";
    if (random() % 4 == 0) s.to = "991231";
    return s;
  }

  // One search of the catalog, through the index (when it serves) or by the scan alone.
  CollectHits Run(const std::string& path, const Search& s, bool indexed, IndexUse* use = nullptr) {
    Criteria slots{};
    const int fields[3] = {FIELD_DIRECTORY, FIELD_NAME, FIELD_DESCRIPT};
    for (int i = 0; i < 3; ++i) std::strcpy(slots[fields[i]], s.criteria[i].c_str());
    g_matchCase = s.matchCase ? 1 : 0;
    std::strcpy(g_dateFrom, s.from.c_str());
    std::strcpy(g_dateTo, s.to.c_str());
    const HFILE file = OpenForSearch(path);
    CollectHits collect;
    collect.stopAfter = s.stopAfter;
    const long hits = indexed ? SearchCatalogIndexed(path.c_str(), file, slots, collect, use)
                              : ScanCatalog(file, slots, collect);
    CloseCatalog(file);
    EXPECT_EQ(hits, long(collect.hits.size()));
    return collect;
  }

  // The search gives the scan's hits; returns how it went about it.
  IndexUse Same(const std::string& path, const Search& s) {
    const CollectHits scan = Run(path, s, false);
    IndexUse use = IndexUse::kMissing;
    const CollectHits indexed = Run(path, s, true, &use);
    EXPECT_EQ(indexed.hits, scan.hits);
    EXPECT_TRUE(indexed.bytes == scan.bytes);
    return use;
  }

  std::string Trace(const Search& s) {
    return "'" + s.criteria[0] + "' '" + s.criteria[1] + "' '" + s.criteria[2] + "' case " +
           std::to_string(s.matchCase) + " from " + s.from + " to " + s.to + " stop " + std::to_string(s.stopAfter);
  }
};

void SetModified(const std::string& path, const struct timespec& when) {
  const struct timespec times[2] = {when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct timespec Modified(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mtim;
}

}  // namespace

TEST_F(IndexTest, IndexFindsWhatTheScanFindsRecordForRecord) {
  const std::vector<std::string> records = Generate(4300, 7);
  Write("gen.dbf", records);
  ASSERT_EQ(WriteCatalogIndex(PathOf("gen.dbf"), false), IndexWrite::kWritten);
  std::mt19937 random(11);
  int used = 0;
  for (int round = 0; round < 300; ++round) {
    Search s = Pick(records, random);
    if (round % 3 == 0) s.stopAfter = 1 + long(random() % 5);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Trace(s));
    const IndexUse use = Same(PathOf("gen.dbf"), s);
    EXPECT_TRUE(use == IndexUse::kUsed || use == IndexUse::kScanChosen);
    used += use == IndexUse::kUsed;
  }
  // Most criteria of three bytes or more are rare enough in these records for the index.
  EXPECT_GT(used, 100);
}

// Past a worker's run the sets are written in several runs and merged: one worker or the default
// number, the index serves as the scan does.
TEST_F(IndexTest, AnIndexMergedFromSeveralRunsFindsWhatTheScanFinds) {
  const std::vector<std::string> records = Generate(140000, 17);
  Write("runs.dbf", records);
  for (int threads : {1, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ASSERT_EQ(WriteCatalogIndex(PathOf("runs.dbf"), false, threads), IndexWrite::kWritten);
    std::mt19937 random(19);
    int used = 0;
    for (int round = 0; round < 40; ++round) {
      const Search s = Pick(records, random);
      SCOPED_TRACE(Trace(s));
      const IndexUse use = Same(PathOf("runs.dbf"), s);
      EXPECT_TRUE(use == IndexUse::kUsed || use == IndexUse::kScanChosen);
      used += use == IndexUse::kUsed;
    }
    EXPECT_GT(used, 5);
  }
  // Merged sets that do not all fit in memory go through the scratch file, to the same bytes.
  const std::string inMemory = ReadBytes(PathOf("runs.trg"));
  SetIndexHeldBytes(4096);
  const IndexWrite spilled = WriteCatalogIndex(PathOf("runs.dbf"), false);
  SetIndexHeldBytes(size_t(12) << 20);
  ASSERT_EQ(spilled, IndexWrite::kWritten);
  EXPECT_TRUE(ReadBytes(PathOf("runs.trg")) == inMemory);
}

TEST_F(IndexTest, ShortCriteriaAndCommonWordsScan) {
  std::vector<std::string> records;
  for (int i = 0; i < 3000; ++i)
    records.push_back(MakeRecord({"UTIL", "F" + std::to_string(i), i == 1234 ? "one rare quaternion" : "the game"}));
  Write("c.dbf", records);
  ASSERT_EQ(WriteCatalogIndex(PathOf("c.dbf"), false), IndexWrite::kWritten);
  struct Case {
    const char* desc;
    IndexUse use;
    size_t hits;
  } cases[] = {
      {"QUATERNION", IndexUse::kUsed, 1},  // rare: through the index
      {"GAME", IndexUse::kScanChosen, 2999},  // in every record but one: the scan
      {"ga", IndexUse::kScanChosen, 2999},    // under three bytes: the index cannot narrow it
      {"ZZZ", IndexUse::kUsed, 0},            // a trigram in no record: nothing to check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    Search s;
    s.criteria[2] = c.desc;
    EXPECT_EQ(Same(PathOf("c.dbf"), s), c.use);
    EXPECT_EQ(Run(PathOf("c.dbf"), s, true).hits.size(), c.hits);
  }
}

TEST_F(IndexTest, AnAppendExtendsTheIndexAndAnAppendByAnotherProgramMakesItStale) {
  std::vector<std::string> records = Generate(3000, 3);
  Write("a.dbf", records);
  ASSERT_EQ(WriteCatalogIndex(PathOf("a.dbf"), false), IndexWrite::kWritten);
  // Another program appends records and rewrites the count: the index no longer matches.
  const std::vector<std::string> more = Generate(1500, 4);
  records.insert(records.end(), more.begin(), more.end());
  Write("a.dbf", records);
  std::mt19937 random(5);
  Search s = Pick(records, random);
  EXPECT_EQ(Same(PathOf("a.dbf"), s), IndexUse::kStale);
  // Extended, it covers the new records too, and serves as one made anew would.
  ASSERT_EQ(WriteCatalogIndex(PathOf("a.dbf"), true), IndexWrite::kWritten);
  for (int round = 0; round < 100; ++round) {
    s = Pick(records, random);
    SCOPED_TRACE(Trace(s));
    const IndexUse use = Same(PathOf("a.dbf"), s);
    EXPECT_TRUE(use == IndexUse::kUsed || use == IndexUse::kScanChosen);
  }
}

// Appends of every shape (within a group of eight records, across a chunk's end, several
// chunks at once) extend the old index to the very bytes an index made anew has.
TEST_F(IndexTest, AnIndexExtendedStepByStepHasTheBytesOfOneMadeAnew) {
  std::vector<std::string> records = Generate(5, 21);
  Write("steps.dbf", records);
  ASSERT_EQ(WriteCatalogIndex(PathOf("steps.dbf"), false), IndexWrite::kWritten);
  unsigned seed = 22;
  for (const int added : {3, 2040, 1, 9, 4100, 2048, 7}) {
    SCOPED_TRACE("records " + std::to_string(records.size()) + " + " + std::to_string(added));
    const std::vector<std::string> more = Generate(added, seed++);
    records.insert(records.end(), more.begin(), more.end());
    Write("steps.dbf", records);
    ASSERT_EQ(WriteCatalogIndex(PathOf("steps.dbf"), true), IndexWrite::kWritten);
    const std::string extended = ReadBytes(PathOf("steps.trg"));
    ASSERT_EQ(WriteCatalogIndex(PathOf("steps.dbf"), false), IndexWrite::kWritten);
    EXPECT_TRUE(ReadBytes(PathOf("steps.trg")) == extended);
  }
}

TEST_F(IndexTest, ACatalogChangedByAnotherProgramIsCaught) {
  const std::vector<std::string> records = Generate(2000, 9);
  Write("base.dbf", records);
  const std::string base = ReadBytes(PathOf("base.dbf"));
  Search s;
  s.criteria[2] = records[1500].substr(size_t(kFieldOffsets[FIELD_DESCRIPT]) + 3, 5);
  s.criteria[2] = s.criteria[2].substr(0, s.criteria[2].find('\0'));
  if (s.criteria[2].size() < 3) s.criteria[2] = "qQz";
  struct Change {
    const char* what;
    size_t at;  // the byte changed
    bool keepTime;  // the file's time put back, as a copy that keeps times would
  } changes[] = {
      {"a record in the middle", 289 + 118 * 1000 + 60, false},
      {"the last record, time kept", 289 + 118 * 1999 + 60, true},
      {"the header's date, time kept", 2, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const std::string path = PathOf("c.dbf");
    WriteBytes(path, base);
    // An old time, so that the write below changes it whatever the clock's grain.
    SetModified(path, {1000000000, 0});
    ASSERT_EQ(WriteCatalogIndex(path, false), IndexWrite::kWritten);
    const struct timespec indexed = Modified(path);
    std::string changed = base;
    changed[c.at] = char(changed[c.at] ^ 0x21);
    // Written in place, as another dBase program would.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, &changed[c.at], 1, off_t(c.at)), 1);
    close(fd);
    if (c.keepTime) SetModified(path, indexed);
    EXPECT_EQ(Same(path, s), IndexUse::kStale);
  }
  // Missing: the scan.
  std::remove(IndexPathFor(PathOf("c.dbf")).c_str());
  EXPECT_EQ(Same(PathOf("c.dbf"), s), IndexUse::kMissing);
}

TEST_F(IndexTest, ADamagedIndexGivesTheScansHits) {
  const std::vector<std::string> records = Generate(2500, 21);
  Write("d.dbf", records);
  ASSERT_EQ(WriteCatalogIndex(PathOf("d.dbf"), false), IndexWrite::kWritten);
  const std::string index = IndexPathFor(PathOf("d.dbf"));
  const std::string good = ReadBytes(index);
  ASSERT_GT(good.size(), 1000u);
  std::mt19937 random(13);
  std::vector<Search> searches;
  for (int i = 0; i < 4; ++i) {
    Search s = Pick(records, random);
    s.criteria[2] = records[size_t(i * 600)].substr(size_t(kFieldOffsets[FIELD_DESCRIPT]) + size_t(i), 4);
    s.criteria[2] = s.criteria[2].substr(0, s.criteria[2].find('\0'));
    searches.push_back(s);
  }
  int damaged = 0;
  // Bytes flipped all over the file: the header, the directory and the sets.
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    const size_t at = round < 200 ? size_t(random() % 4096) % bad.size() : size_t(random() % bad.size());
    bad[at] = char(bad[at] ^ (1 + random() % 255));
    WriteBytes(index, bad);
    for (const Search& s : searches) {
      SCOPED_TRACE("byte " + std::to_string(at) + ": " + Trace(s));
      const IndexUse use = Same(PathOf("d.dbf"), s);
      damaged += use == IndexUse::kDamaged;
    }
  }
  EXPECT_GT(damaged, 100);
  // Cut short, empty, or not an index at all.
  for (size_t length : {size_t(0), size_t(7), size_t(127), size_t(128), good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    WriteBytes(index, good.substr(0, length));
    const IndexUse use = Same(PathOf("d.dbf"), searches[0]);
    // A cut through the sets only harms the sets past it, which this search may not need.
    if (length <= 128) {
      EXPECT_EQ(use, IndexUse::kDamaged);
    }
  }
  WriteBytes(index, std::string(good.size(), 'x'));
  EXPECT_EQ(Same(PathOf("d.dbf"), searches[0]), IndexUse::kDamaged);
}

TEST_F(IndexTest, IndexPathReplacesTheExtension) {
  EXPECT_EQ(IndexPathFor("/a/files.dbf"), "/a/files.trg");
  EXPECT_EQ(IndexPathFor("v1.2/catalog"), "v1.2/catalog.trg");
  EXPECT_EQ(IndexPathFor("/a/.dbf"), "/a/.dbf.trg");
  EXPECT_EQ(IndexPathFor("plain"), "plain.trg");
}

// Every write call of an index's making fails in turn (opening, writing, syncing, renaming,
// closing): the old index stays byte for byte, nothing is left beside it, and the search gives
// the scan's hits. The catalog changed meanwhile, so the old index is stale and not used.
// A read of the catalog that fails while the index's candidates are read, on one thread and on
// several (which read ahead of the hits they hand over): the search reports the error and the
// hits before it, in order, never a hit past it nor a whole search; a failure in a read made ahead
// of a search that stopped before needing it is no failure.
TEST_F(IndexTest, AReadFailingAmongTheCandidatesEndsTheSearchThereAndIsReported) {
  std::vector<std::string> records = Generate(9000, 41);
  for (size_t r = 0; r < records.size(); r += 80) std::memcpy(&records[r][size_t(kFieldOffsets[FIELD_DESCRIPT]) + 9], "Zebra", 5);
  Write("r.dbf", records);
  ASSERT_EQ(WriteCatalogIndex(PathOf("r.dbf"), false), IndexWrite::kWritten);
  Search s;
  s.criteria[2] = "zebra";
  for (int threads : {1, 4}) {
    SetScanThreads(threads);
    IndexUse use = IndexUse::kMissing;
    const CollectHits whole = Run(PathOf("r.dbf"), s, true, &use);
    ASSERT_EQ(use, IndexUse::kUsed);
    ASSERT_GT(whole.hits.size(), 80u);
    for (long stopAfter : {0L, 3L}) {
      int failed = 0;
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::to_string(threads) + " threads, stop after " + std::to_string(stopAfter) + ", read " +
                     std::to_string(n));
        Criteria slots{};
        std::strcpy(slots[FIELD_DESCRIPT], s.criteria[2].c_str());
        g_matchCase = 0;
        g_dateFrom[0] = g_dateTo[0] = '\0';
        const HFILE file = OpenForSearch(PathOf("r.dbf"));
        ASSERT_TRUE(ArmIoFault(("read:" + std::to_string(n) + ":EIO").c_str()));
        CollectHits collect;
        collect.stopAfter = stopAfter;
        SearchCatalogIndexed(PathOf("r.dbf").c_str(), file, slots, collect, &use);
        const bool fired = IoFaultFired();
        DisarmIoFault();
        const int error = CatalogReadError();
        CloseCatalog(file);
        ASSERT_EQ(use, IndexUse::kUsed);
        const size_t wanted = stopAfter == 0 ? whole.hits.size() : size_t(stopAfter);
        ASSERT_LE(collect.hits.size(), wanted);
        EXPECT_TRUE(std::equal(collect.hits.begin(), collect.hits.end(), whole.hits.begin()));
        EXPECT_EQ(collect.bytes, whole.bytes.substr(0, collect.bytes.size()));
        if (!fired) {
          EXPECT_EQ(collect.hits.size(), wanted);
          EXPECT_EQ(error, 0);
          break;
        }
        // Short of what the search asked for only with the error, and the error only when short.
        EXPECT_EQ(error != 0, collect.hits.size() < wanted);
        failed += error != 0;
        if (stopAfter == 0) {
          EXPECT_EQ(error, EIO);
        }
        ASSERT_LT(n, 5000);
      }
      if (stopAfter == 0) {
        EXPECT_GT(failed, 40);
      }
    }
  }
  SetScanThreads(0);
}

TEST_F(IndexTest, AFailedWriteLeavesTheOldIndex) {
  std::vector<std::string> records = Generate(1500, 31);
  Write("f.dbf", records);
  SetModified(PathOf("f.dbf"), {1000000000, 0});
  ASSERT_EQ(WriteCatalogIndex(PathOf("f.dbf"), false), IndexWrite::kWritten);
  const std::string index = IndexPathFor(PathOf("f.dbf"));
  const std::string old = ReadBytes(index);
  const std::vector<std::string> more = Generate(300, 32);
  records.insert(records.end(), more.begin(), more.end());
  Write("f.dbf", records);
  Search s;
  s.criteria[2] = records[1700].substr(size_t(kFieldOffsets[FIELD_DESCRIPT]), 4);
  s.criteria[2] = s.criteria[2].substr(0, s.criteria[2].find('\0'));
  int failures = 0;
  for (long n = 1; n < 400; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    for (const char* error : {"EIO", "ENOSPC"}) {
      ASSERT_TRUE(ArmIoFault(("open,write,sync,rename,close:" + std::to_string(n) + ":" + error).c_str()));
      const IndexWrite written = WriteCatalogIndex(PathOf("f.dbf"), false);
      const bool fired = IoFaultFired();
      DisarmIoFault();
      if (!fired) {
        EXPECT_EQ(written, IndexWrite::kWritten);
        n = 400;
        break;
      }
      if (written == IndexWrite::kWritten) {
        // A fault after the rename (the folder's sync): the new index is in place and whole.
        const IndexUse use = Same(PathOf("f.dbf"), s);
        EXPECT_TRUE(use == IndexUse::kUsed || use == IndexUse::kScanChosen);
      } else {
        ++failures;
        EXPECT_TRUE(ReadBytes(index) == old);
        EXPECT_EQ(Same(PathOf("f.dbf"), s), IndexUse::kStale);
      }
      // Nothing beside the catalog, its index and nothing else.
      size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
      EXPECT_EQ(files, 2u);
      WriteBytes(index, old);
    }
  }
  EXPECT_GT(failures, 3);
}
