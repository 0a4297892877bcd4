// Scratch folder and checks for the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that empties it runs after static objects are gone.
  static const std::string& folder = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/vantro-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
      std::perror("scratch folder");
      std::abort();
    }
    std::atexit([] {
      EmptyScratchFolder();
      rmdir(ScratchFolder().c_str());
    });
    return pattern;
  }());
  return folder;
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) FuzzCheckFailed("scratch file opens", __FILE__, __LINE__);
  size_t done = 0;
  while (done < size) {
    ssize_t put = write(fd, data + done, size - done);
    if (put <= 0) FuzzCheckFailed("scratch file written", __FILE__, __LINE__);
    done += size_t(put);
  }
  close(fd);
  return path;
}

void EmptyScratchFolder() {
  DIR* dir = opendir(ScratchFolder().c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string path = ScratchFolder() + "/" + entry->d_name;
    // Scripts make files only; a folder name there is left for rmdir, which only takes an empty one.
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
  closedir(dir);
}

void FuzzCheckFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}
