// Shared set-up for the catalog and search tests: the work blocks, a scratch folder, records
// built from field values, and small catalogs written byte for byte.
#pragma once

#include "catalog/catalog.h"
#include "platform/memory.h"
#include "search/search_engine.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct RecordFields {
  std::string directory;
  std::string name;
  std::string description;
  std::string date = "940315";
  char status = ' ';
};

// Every hit of a scan in the order found: its record number and its record's bytes as the scan
// buffer held them; stops after `stopAfter` hits (0: runs to the end).
class CollectHits : public SearchObserver {
 public:
  void OnRange(long) override {}
  bool OnHit(int slot) override {
    hits.push_back(chunkStart + slot);
    const BYTE* base = static_cast<const BYTE*>(GlobalLock(g_hScanBuffer));
    bytes.append(reinterpret_cast<const char*>(base) + slot * kCatalogRecordLength, kCatalogRecordLength);
    GlobalUnlock(g_hScanBuffer);
    return stopAfter == 0 || long(hits.size()) < stopAfter;
  }
  void OnChunkDone(long position) override { chunkStart = position; }
  long chunkStart = 0;
  long stopAfter = 0;
  std::vector<long> hits;
  std::string bytes;
};

// A 118-character catalog record string with every field padded to its width.
std::string MakeRecord(const RecordFields& fields);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A dBase III header and descriptor table for fields of the given lengths, with the terminator.
std::string DbaseHeader(const std::vector<int>& fieldLengths, unsigned recordCount,
                        unsigned char version = 3);

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // Writes a catalog through CreateCatalog and AppendRecord, count rewritten; returns its path.
  std::string WriteCatalog(const std::string& name, const std::vector<std::string>& records);
  // Opens a catalog read-only and fails the test when it cannot.
  HFILE OpenForSearch(const std::string& path);

  std::unique_ptr<TempFolder> scratch_;  // this test's own folder, removed afterwards
  std::filesystem::path folder_;
};
