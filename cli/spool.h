// "-" on the command line: standard input for a listing or a script, standard output for a
// report's output file. The filters and the report interpreter read and write files by name, so
// standard input is first copied into a private temporary file, and a report's output to "-"
// is written into one and copied to standard output afterwards. No file named "-" is made.
#pragma once

#include <string>

constexpr const char* kStandardStream = "-";

// A private temporary file (mode 0600, in $TMPDIR or else /tmp), removed with the object.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();
  // Makes the file; false after saying why on standard error.
  bool Create();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Copies standard input into the file, made here; false after saying why on standard error.
bool SpoolStandardInput(TemporaryFile& file);
// Copies the file's bytes to standard output; false when they could not all be written.
bool CopyToStandardOutput(const std::string& path);
