// The child-process harness of the batch program's tests.
#include "tests/cli/cli_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace {

// Numbers the output files of one test process; the process id in the name keeps test processes
// running at the same time apart.
int g_runNumber = 0;

// Returns the child's process id to the parent, or -1 if fork failed; the child never returns from
// here, leaving through execv or _exit. An empty cwd keeps the current folder, and an empty
// errPath asks for the broken pipe instead of a file.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            const std::string& outPath, const std::string& errPath, const std::string& inPath = "/dev/null") {
  const pid_t child = fork();
  if (child != 0) return child;
  // As a shell starts it, whatever the test runner ignores.
  signal(SIGPIPE, SIG_DFL);
  // The folder changes before the files are opened, so a relative path would be resolved inside
  // cwd; OutputPath gives absolute ones. Status 126 marks a failed setup, 127 a failed execv.
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = -1;
  if (errPath.empty()) {
    // A pipe that nobody reads any more: every write to it fails, as after `2>&1 | head -1`.
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    // The pipe was made after the fork, so this was its only read end and the parent holds no copy
    // that would keep it readable.
    close(ends[0]);
    err = ends[1];
  } else {
    err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const int in = open(inPath.c_str(), O_RDONLY);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // _exit skips the exit handlers and stdio buffers copied from the test runner, which exit would
  // run and flush a second time.
  _exit(127);
}

// Waits for the child before reading, so the files hold all it wrote, then deletes them. With
// ownOut false the output file is neither read nor deleted.
CliRun Collect(pid_t child, const std::string& outPath, const std::string& errPath, bool ownOut = true) {
  int status = 0;
  waitpid(child, &status, 0);
  CliRun run;
  // A death by signal is reported as a shell does it: SIGTERM, 15, gives 143, distinct from a
  // program that catches the signal and exits with 1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (ownOut) run.out = ReadAll(outPath);
  if (!errPath.empty()) run.err = ReadAll(errPath);
  if (ownOut) unlink(outPath.c_str());
  if (!errPath.empty()) unlink(errPath.c_str());
  return run;
}

std::string OutputPath(const char* kind) {
  return "/tmp/vantro-cli-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_runNumber) + "." +
         kind;
}

}  // namespace

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  const std::string path = File(name);
  testsupport::WriteAll(path, text);
  return path;
}

// Reads the little-endian count in bytes 4 to 7, highest byte first: D2 04 00 00 gives 4, then 4 *
// 256 + 210 = 1234. Fewer than 8 bytes give ~0ul, which the tests expect for a catalog that was
// not made.
unsigned long HeaderCount(const std::string& catalog) {
  const std::string bytes = ReadAll(catalog);
  if (bytes.size() < 8) return ~0ul;
  unsigned long count = 0;
  for (int i = 3; i >= 0; --i) count = (count << 8) | (unsigned char)bytes[4 + i];
  return count;
}

// Polls every 10 ms and gives up with false after 60 seconds; the steady clock keeps a change of
// system time from altering that limit.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool SetModifiedDate(const std::string& path, int year, int month, int day) {
  struct tm noon {};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  // Lets mktime work out whether daylight saving applies on that date, so that noon stays noon in
  // local time.
  noon.tm_isdst = -1;
  const time_t when = mktime(&noon);
  const struct utimbuf times { when, when };
  return utime(path.c_str(), &times) == 0;
}

std::string BinFolder() {
  const char* bin = std::getenv("VANTRO_BIN");
  return bin != nullptr ? bin : VANTRO_BIN_DIR;
}

std::string SourceFolder() {
  const char* source = std::getenv("VANTRO_SOURCE");
  return source != nullptr ? source : VANTRO_SOURCE_DIR;
}

std::string CliPath() {
  return BinFolder() + "/vantro-cli";
}

CliRun RunCli(const std::vector<std::string>& args, const std::string& cwd) {
  const std::string out = OutputPath("out"), err = OutputPath("err");
  return Collect(Spawn(CliPath(), args, cwd, out, err), out, err);
}

CliRun RunCliWithInput(const std::vector<std::string>& args, const std::string& inputPath,
                       const std::string& cwd) {
  const std::string out = OutputPath("out"), err = OutputPath("err");
  return Collect(Spawn(CliPath(), args, cwd, out, err, inputPath), out, err);
}

CliRun RunCliIntoBrokenPipe(const std::vector<std::string>& args) {
  const std::string out = OutputPath("out");
  return Collect(Spawn(CliPath(), args, "", out, ""), out, "");
}

// The output goes to the caller's own path and stays there; run.out is left empty.
CliRun RunCliWithOutput(const std::vector<std::string>& args, const std::string& outPath) {
  const std::string err = OutputPath("err");
  return Collect(Spawn(CliPath(), args, "", outPath, err), outPath, err, false);
}

// Returns while the program still runs, so a test can signal it; FinishCli must follow with the
// same paths to reap the child and delete the files.
pid_t StartCli(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath) {
  return Spawn(CliPath(), args, "", outPath, errPath);
}

CliRun FinishCli(pid_t child, const std::string& outPath, const std::string& errPath) {
  return Collect(child, outPath, errPath);
}

CliRun RunPython(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", program};
  all.insert(all.end(), args.begin(), args.end());
  const std::string out = OutputPath("out"), err = OutputPath("err");
  return Collect(Spawn("/usr/bin/python3", all, "", out, err), out, err);
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  // Standard output is a pseudo-terminal in raw mode (no line-end translation), standard error
  // a file.
  int master = -1, slave = -1;
  struct termios raw {};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return CliRun{-1, "", "openpty failed"};
  const std::string err = OutputPath("err");
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    // putenv keeps the pointer rather than a copy; the strings in environment outlive the execv
    // that passes them on.
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    close(master);
    const int in = open("/dev/null", O_RDONLY);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(slave, 1);
    dup2(errFile, 2);
    std::vector<char*> argv;
    const std::string program = CliPath();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held the slave open too, the read below would never see the terminal's end
  // and would block after the child had exited.
  close(slave);
  CliRun run{0, "", ""};
  char buffer[4096];
  // The output is drained before waitpid, because a child that fills the terminal's buffer blocks
  // until someone reads it.
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its end
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadAll(err);
  unlink(err.c_str());
  return run;
}
