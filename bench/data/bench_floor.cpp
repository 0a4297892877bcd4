// bench_floor FILE BYTE: maps the file with its pages faulted in at once (MAP_POPULATE, no fault per
// page) and counts the byte of the given value (0 to 255) with memchr, the least work a search of
// the file can do once it is in the page cache. Prints the count.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_floor FILE BYTE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const size_t size = size_t(info.st_size);
  const char* data = size == 0 ? nullptr : static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0));
  if (size != 0 && data == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const int byte = std::atoi(argv[2]);
  long count = 0;
  const char* p = data;
  const char* end = data + size;
  while (p != nullptr && p < end) {
    p = static_cast<const char*>(std::memchr(p, byte, size_t(end - p)));
    if (p == nullptr) break;
    ++count;
    ++p;
  }
  std::printf("%ld\n", count);
  return 0;
}
