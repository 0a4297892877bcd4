// Standard input and output through private temporary files, for the code that reads and writes
// files by name.
#include "cli/spool.h"

#include "cli/console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes all of data[0, n) to fd; false (errno set) when it could not.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t written = write(fd, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    n -= size_t(written);
  }
  return true;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool TemporaryFile::Create() {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = (folder != nullptr && folder[0] == '/' ? std::string(folder) : std::string("/tmp")) +
                        "/vantro-cli-XXXXXX";
  // mkstemp makes the file 0600, exclusive, under a name nobody can guess.
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    ReportLine("cannot make a temporary file" + FileCause(pattern, errno));
    return false;
  }
  close(fd);
  path_ = pattern;
  return true;
}

bool SpoolStandardInput(TemporaryFile& file) {
  if (!file.Create()) return false;
  const int out = open(file.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (out < 0) {
    ReportLine("cannot write a temporary file" + FileCause(file.path(), errno));
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      if (Interrupted()) break;
      continue;
    }
    if (n < 0) {
      const int error = errno;
      close(out);
      ReportLine("cannot read standard input" + FileCause("-", error));
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer, size_t(n))) {
      const int error = errno;
      close(out);
      ReportLine("cannot write a temporary file" + FileCause(file.path(), error));
      return false;
    }
  }
  if (close(out) != 0) {
    ReportLine("cannot write a temporary file" + FileCause(file.path(), errno));
    return false;
  }
  return !Interrupted();
}

bool CopyToStandardOutput(const std::string& path) {
  if (!CheckStandardOutput()) return false;
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return true;  // the script never opened it: nothing to copy
  char buffer[64 * 1024];
  bool written = true;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (std::fwrite(buffer, 1, size_t(n), stdout) != size_t(n)) {
      written = false;
      break;
    }
  }
  close(in);
  return CheckStandardOutput() && written;
}
