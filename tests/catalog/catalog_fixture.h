// Shared set-up for the catalog and search tests: the work blocks, a scratch folder, records
// built from field values, and small catalogs written byte for byte.
#pragma once

#include "catalog/catalog.h"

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
