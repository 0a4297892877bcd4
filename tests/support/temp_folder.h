// Scratch folders for the tests. Each is made fresh by mkdtemp under the temporary folder
// ($TMPDIR, else /tmp), so that two runs of the suite at once (two build trees, two users) never
// share one, and it is removed with everything in it when it goes. TempFolderTest gives each
// test of files on disk its own, with whole-file helpers.
#pragma once

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

class TempFolder {
 public:
  // A new, empty folder named <prefix>-XXXXXX; throws when none can be made (the test that
  // asked for it fails).
  explicit TempFolder(const std::string& prefix = "vantro-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern + " failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>("vantro-platform");
    dir_ = folder_->path().string();
  }
  void TearDown() override { folder_.reset(); }

  std::string Path(const char* name) const { return dir_ + "/" + name; }
  static void Put(const std::string& path, const std::string& bytes) { testsupport::WriteAll(path, bytes); }
  static std::string Get(const std::string& path) { return testsupport::ReadAll(path); }

  std::unique_ptr<TempFolder> folder_;
  std::string dir_;
};
