// Runs vantro-cli (from VANTRO_BIN) as a child process and collects its exit status, standard
// output and standard error; and a scratch folder per test.
#pragma once

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct CliRun {
  int status;  // exit status; 128 + signal when the child was killed
  std::string out;
  std::string err;
};

class ScratchFolder {
 public:
  ScratchFolder() : folder_("vantro-cli"), path_(folder_.path().string()) {}
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& text) const;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  TempFolder folder_;
  std::string path_;
};

using testsupport::Contains;
using testsupport::ReadAll;
// The record count in a catalog's header, read from the bytes themselves (not through catalog/,
// so the tests check the format on their own); ~0 when the file is too short to hold one.
unsigned long HeaderCount(const std::string& catalog);
// Waits for a condition, polling, up to a generous deadline; true when it came.
bool WaitFor(const std::function<bool()>& condition);
// Sets a file's modification time to local noon of the given day; false when it cannot.
bool SetModifiedDate(const std::string& path, int year, int month, int day);
// The programs' folder (VANTRO_BIN, else the build's) and the source tree (VANTRO_SOURCE).
std::string BinFolder();
std::string SourceFolder();
std::string CliPath();
// cwd: the child's working folder (empty: the test's own).
CliRun RunCli(const std::vector<std::string>& args, const std::string& cwd = "");
// Standard input is read from inputPath.
CliRun RunCliWithInput(const std::vector<std::string>& args, const std::string& inputPath,
                       const std::string& cwd = "");
// Standard error is a pipe whose reading end is already closed.
CliRun RunCliIntoBrokenPipe(const std::vector<std::string>& args);
// Standard output goes to outPath (a device such as /dev/full), which is neither read nor removed
// afterwards; out stays empty.
CliRun RunCliWithOutput(const std::vector<std::string>& args, const std::string& outPath);
// Starts the child without waiting; FinishCli waits for it and collects what it wrote.
pid_t StartCli(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath);
CliRun FinishCli(pid_t child, const std::string& outPath, const std::string& errPath);
// Standard output is a terminal (a pseudo-terminal, raw); `environment` adds NAME=VALUE settings.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
// Runs /usr/bin/python3 with a program and arguments; returns its standard output.
CliRun RunPython(const std::string& program, const std::vector<std::string>& args);
