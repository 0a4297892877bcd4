// Test support for the plug-in tests: where the built plug-ins and the sample listings are, and
// listing files written into a fresh folder.
#pragma once

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The environment names the folders when the test runs under CTest; the build's own folders are
// the fallback, so the test binary also runs on its own.
inline std::string BinFolder() {
  const char* bin = std::getenv("VANTRO_BIN");
  return bin != nullptr && bin[0] != '\0' ? bin : FILTER_TEST_BIN;
}

inline std::string SourceFolder() {
  const char* source = std::getenv("VANTRO_SOURCE");
  return source != nullptr && source[0] != '\0' ? source : FILTER_TEST_SOURCE;
}

// Writes `bytes` as they are (no line-end conversion) into a file in the test's own folder.
inline std::string WriteListing(const std::string& name, const std::string& bytes) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // One folder of this run's own, removed when the test program ends. Parameterised tests have
  // slashes in their names: they only nest the folder deeper.
  static const TempFolder run("vantro-filters");
  std::filesystem::path folder = run.path() / test->test_suite_name() / test->name();
  std::filesystem::create_directories(folder);
  std::filesystem::path path = folder / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}
