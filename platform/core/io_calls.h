// The system calls of the file layer, each through one function, so that a build with the tests
// can make any of them fail (platform/io_faults.h). Without the seam each is the call itself.
#pragma once

#include <sys/types.h>

namespace io {

int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, size_t count);
ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset);
ssize_t Write(int fd, const void* buffer, size_t count);
ssize_t WriteAt(int fd, const void* buffer, size_t count, off_t offset);
int Sync(int fd);
int Truncate(int fd, off_t length);
int Rename(const char* from, const char* to);
// A hard link; fails as a rename does (both put a file in its place).
int Link(const char* from, const char* to);
// The descriptor is closed whatever it returns, as close(2) does on Linux.
int Close(int fd);

}  // namespace io
