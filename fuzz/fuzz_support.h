// What every fuzz target shares: a scratch folder of its own for the files it feeds to the code
// under test, and a check that stops the run like a sanitizer finding does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The process's scratch folder (made on first use, under $TMPDIR or /tmp); the working folder is
// moved into it, so relative names a script or listing gives land there.
const std::string& ScratchFolder();
// Writes the bytes as they are to a file of the scratch folder and returns its path.
std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size);
// Removes everything in the scratch folder but the folder itself.
void EmptyScratchFolder();
// Ends the process with a message when a promise of the code under test does not hold.
#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) FuzzCheckFailed(#condition, __FILE__, __LINE__); \
  } while (0)
[[noreturn]] void FuzzCheckFailed(const char* what, const char* file, int line);
