// The trigram index beside a catalog ("name.trg" for "name.dbf"): for the Directory, Name and
// Descript fields, the set of records whose text holds each three-byte sequence, letters a to z
// folded to upper case. The catalog stays the file of record: the index holds nothing it does not,
// may be deleted at any time, and is used only while it matches its catalog byte for byte in what
// it checks (the header, the size, the last-modification time and the last block of records).
// It never decides a hit: it names candidate records, which the search's matcher checks.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The index file that belongs to a catalog: its extension replaced by "trg" (or "trg" added).
std::string IndexPathFor(const std::string& catalogPath);

enum class IndexWrite {
  kWritten,
  kCatalogUnreadable,  // the catalog could not be opened or read, or is not one we index
  kWriteFailed,        // the index could not be written; an old index, if any, is left alone
};
// Makes the index of a catalog anew, or (extend) adds the records past those an old index holds
// when the old one still matches the start of the catalog (otherwise it makes it anew). The new
// index is written beside the old one and renamed over it once synced, so an interrupted run
// leaves the old index, which then no longer matches and is not used. threads: 0 for the default.
IndexWrite WriteCatalogIndex(const std::string& catalogPath, bool extend, int threads = 0);

// The index of a catalog an import is writing, made from the records as they reach the file, on
// worker threads and in bounded memory, while the import goes on. Finish checks that what it was
// fed is what the catalog now holds (and, for records appended, that the old index covers those
// before them); where it is not, the index is made from the file as WriteCatalogIndex makes it.
class IndexFeed {
 public:
  // recordLength and fieldLengths (the first eight fields): the catalog's layout; first: the
  // record number of the first record Add will be given (the records kept before an append);
  // writtenPath: the file the records are written to meanwhile (a new catalog's temporary file).
  IndexFeed(const std::string& catalogPath, long recordLength, const int fieldLengths[8], long first,
            const std::string& writtenPath);
  ~IndexFeed();
  IndexFeed(const IndexFeed&) = delete;
  IndexFeed& operator=(const IndexFeed&) = delete;
  // Whole records, in the order they were written, once they are in the file, and where they
  // start in it. The worker threads read them back from the file.
  void Add(long offset, const BYTE* records, long count);
  // Says that every record has been fed: for a new catalog the sets are merged on other threads
  // from now on, while the import closes the catalog. Finish does it when this was not called.
  void Seal();
  // Writes the index once the catalog is closed and in place. extend: the records were appended.
  IndexWrite Finish(bool extend);

 private:
  struct State;
  std::string catalogPath_, writtenPath_;
  std::unique_ptr<State> state_;
};

enum class IndexState {
  kUsable,
  kMissing,  // no index file
  kStale,    // made for another state of the catalog
  kDamaged,  // not an index, or one whose bytes do not hold together
};

// How many bytes of merged sets a build keeps in memory before it writes them to its scratch
// file (12 MiB unless set).
void SetIndexHeldBytes(size_t bytes);

// The fields an index covers: Directory, Name and Descript.
constexpr int kIndexedFields[3] = {1, 2, 7};

// An index opened for a search: mapped, its header and directory checked against each other and
// against the catalog.
class CatalogIndex {
 public:
  static std::unique_ptr<CatalogIndex> Open(const std::string& catalogPath, IndexState* state);
  ~CatalogIndex();
  CatalogIndex(const CatalogIndex&) = delete;
  CatalogIndex& operator=(const CatalogIndex&) = delete;

  enum class Answer {
    kCandidates,  // `records` holds every record that may match, ascending
    kScan,        // the index cannot narrow this search enough: scan
    kDamaged,     // a posting set did not hold together: scan
  };
  // criteria: for each field of kIndexedFields, its criterion as typed (any case), or empty.
  // maxCandidates: above this many candidates the scan is cheaper.
  Answer Candidates(const std::string criteria[3], long maxCandidates, std::vector<uint32_t>* records) const;

  long recordCount() const { return recordCount_; }
  long headerLength() const { return headerLength_; }
  long recordLength() const { return recordLength_; }

 private:
  CatalogIndex() = default;
  const BYTE* map_ = nullptr;
  size_t size_ = 0;
  long recordCount_ = 0, headerLength_ = 0, recordLength_ = 0;
  const BYTE* directory_ = nullptr;
  long entries_ = 0;
};
