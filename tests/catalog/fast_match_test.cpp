// The search's candidate pass against a plain matcher written from the field rules: generated
// records of a few letters in both cases, bytes above 127, 0x00 bytes and spaces, criteria cut
// from the records (so many sit at the edges of their fields), over several chunks; the scan on
// one thread and on several, each to its end and stopped after some hits, record by record.
#include "tests/catalog/catalog_fixture.h"

#include "platform/memory.h"
#include "search/search_engine.h"

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int kFieldLengths[8] = {4, 20, 12, 3, 7, 1, 6, 64};
constexpr int kFieldOffsets[8] = {1, 5, 25, 37, 40, 47, 48, 54};

unsigned char Fold(unsigned char c, bool matchCase) {
  return (!matchCase && c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// A field's text ends at its first 0x00; the criterion must occur in it, letters a to z
// compared without case unless matchCase.
bool FieldHolds(const std::string& record, int field, const std::string& criterion, bool matchCase) {
  std::string text = record.substr(size_t(kFieldOffsets[field]), size_t(kFieldLengths[field]));
  text = text.substr(0, text.find('\0'));
  for (size_t at = 0; at + criterion.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < criterion.size() &&
           Fold(static_cast<unsigned char>(text[at + k]), matchCase) ==
               Fold(static_cast<unsigned char>(criterion[k]), matchCase))
      ++k;
    if (k == criterion.size()) return true;
  }
  return false;
}

bool ReferenceHit(const std::string& record, const std::string criteria[3], bool matchCase, const char* from,
                  const char* to) {
  const int fields[3] = {FIELD_DIRECTORY, FIELD_NAME, FIELD_DESCRIPT};
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    if (criteria[i].empty()) continue;
    any = true;
    if (!FieldHolds(record, fields[i], criteria[i], matchCase)) return false;
  }
  if (!any) return false;
  std::string date = record.substr(size_t(kFieldOffsets[FIELD_DATE]), 6);
  return DateInRange(date.substr(0, date.find('\0')).c_str(), from, to) != 0;
}

}  // namespace

TEST_F(CatalogTest, CandidatePassFindsWhatThePlainFieldRulesFind) {
  std::mt19937 random(20240611);
  // Few distinct bytes, so that criteria occur often, partly, and across field edges; the
  // neighbours of the letter ranges ('@', '[', '`', '{') must not fold.
  const std::string alphabet = std::string("aAbBqQzZ @[`{\x82\x90\xe1", 16) + std::string(1, '\0');
  const auto pick = [&](size_t n) { return size_t(random() % n); };
  constexpr int kRecords = 4300;  // nine chunks of 508, the last one short
  std::vector<std::string> records;
  for (int r = 0; r < kRecords; ++r) {
    std::string record(118, ' ');
    for (int i = 1; i < 118; ++i) {
      // Mostly letters; a 0x00 now and then, which ends its field's text.
      record[size_t(i)] = pick(30) == 0 ? '\0' : alphabet[pick(alphabet.size() - 1)];
    }
    std::memcpy(&record[size_t(kFieldOffsets[FIELD_DATE])], pick(2) ? "930615" : "950101", 6);
    records.push_back(record);
  }
  std::string bytes = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 64}, kRecords);
  for (const std::string& record : records) bytes += record;
  WriteBytes(PathOf("gen.dbf"), bytes);

  for (int round = 0; round < 400; ++round) {
    // Half the rounds with the 16-position candidate loop, which AVX2 machines use for tails only.
    if (round % 2 == 0)
      setenv("VANTRO_SEARCH_NO_AVX2", "1", 1);
    else
      unsetenv("VANTRO_SEARCH_NO_AVX2");
    std::string criteria[3];
    const int fields[3] = {FIELD_DIRECTORY, FIELD_NAME, FIELD_DESCRIPT};
    for (int i = 0; i < 3; ++i) {
      if (pick(3) == 0 && !(i == 2 && criteria[0].empty() && criteria[1].empty())) continue;
      // Cut from a record near a chunk edge or anywhere, at the field's start, its end or inside.
      const size_t slots[] = {0, 507, 508, 1015, 1016, 4299, pick(kRecords)};
      const std::string& source = records[slots[pick(7)]];
      const int length = kFieldLengths[fields[i]];
      const int n = 1 + int(pick(size_t(std::min(length, 6))));
      const int where = int(pick(3));
      const int at = where == 0 ? 0 : where == 1 ? length - n : int(pick(size_t(length - n + 1)));
      std::string cut = source.substr(size_t(kFieldOffsets[fields[i]] + at), size_t(n));
      cut = cut.substr(0, cut.find('\0'));
      if (cut.empty()) cut = "q";
      // Criteria reach the engine as typed: some in lower case.
      if (pick(2))
        for (char& c : cut) c = char(std::tolower(static_cast<unsigned char>(c)));
      criteria[i] = cut;
    }
    const bool matchCase = pick(2) == 0;
    const char* from = pick(3) == 0 ? "940101" : "";
    SCOPED_TRACE("round " + std::to_string(round) + ": '" + criteria[0] + "' '" + criteria[1] + "' '" +
                 criteria[2] + "' case " + std::to_string(matchCase) + " from " + from);

    std::vector<long> expected;
    for (int r = 0; r < kRecords; ++r)
      if (ReferenceHit(records[size_t(r)], criteria, matchCase, from, "")) expected.push_back(r);

    std::string expectedBytes;
    for (long r : expected) expectedBytes += records[size_t(r)];
    // To the end, and stopped by the observer after a few hits (as at the 500-hit limit).
    const long stopAfter = expected.size() > 2 && pick(2) ? 1 + long(pick(expected.size() - 1)) : 0;
    if (stopAfter > 0) {
      expected.resize(size_t(stopAfter));
      expectedBytes.resize(size_t(stopAfter) * 118);
    }
    for (int threads : {1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, stopped after " + std::to_string(stopAfter));
      SetScanThreads(threads);
      Criteria slots{};
      for (int i = 0; i < 3; ++i) std::strcpy(slots[fields[i]], criteria[i].c_str());
      g_matchCase = matchCase ? 1 : 0;
      std::strcpy(g_dateFrom, from);
      g_dateTo[0] = '\0';
      const HFILE file = OpenForSearch(PathOf("gen.dbf"));
      CollectHits collect;
      collect.stopAfter = stopAfter;
      EXPECT_EQ(ScanCatalog(file, slots, collect), long(expected.size()));
      CloseCatalog(file);
      EXPECT_EQ(collect.hits, expected);
      EXPECT_TRUE(collect.bytes == expectedBytes);
    }
  }
  SetScanThreads(0);
  unsetenv("VANTRO_SEARCH_NO_AVX2");
}
