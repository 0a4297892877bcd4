// A small filter of NAME|SIZE|YYMMDD|text lines with one fault planted, chosen by a FAULT_...
// definition, for the kit test: each is a fault an author might make, and each must be reported
// by vantro-filter-check (or, for the load faults, by the host). Without a definition it is clean.
#include <vantro/filter_contract.h>
#include <vantro/filter_kit.h>
#include <vantro/platform/paths.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {

TextStream* listing = nullptr;
FILE* plain = nullptr;  // FAULT_NUL_TAIL reads with the C library instead
int records = 0;

// The next line without its line end; false at the end.
bool NextLine(char* line, int size) {
#ifdef FAULT_NUL_TAIL
  // Measured by its first NUL: the rest of a line past the buffer comes back as a line.
  if (std::fgets(line, size, plain) == nullptr) return false;
#else
  if (ReadListingLine(listing, line, size) <= 0) return false;
#endif
  line[std::strcspn(line, "\r\n")] = '\0';
  return true;
}

}  // namespace

extern "C" {

FilterResult GETFILTERINFO(char* name, int32_t* version, char* pattern) {
  CopyCut("Planted fault", name, FILTER_NAME_BUFFER);
  CopyCut("Planted (*.lst)|*.lst|", pattern, FILTER_PATTERN_BUFFER);
#ifdef FAULT_VERSION
  *version = 2 * 65536;
#else
  *version = FILTER_VERSION_1_0;
#endif
  return 1;
}

FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
#ifdef FAULT_NUL_TAIL
  plain = std::fopen(fn, "r");
#endif
  listing = OpenListing(fn, maxlen);
#ifdef FAULT_SIZE
  struct stat info {};
  *maxlen = stat(fn, &info) == 0 ? int32_t(info.st_size) : 0;  // negative past 2 GiB
#endif
  return listing != nullptr ? 1 : 0;
}

FilterResult READNEXTRECORD(FilterWindow, char* pr) {
  char line[200];
  while (NextLine(line, int(sizeof line))) {
    char* bar1 = std::strchr(line, '|');
    char* bar2 = bar1 != nullptr ? std::strchr(bar1 + 1, '|') : nullptr;
    char* bar3 = bar2 != nullptr ? std::strchr(bar2 + 1, '|') : nullptr;
    if (bar3 == nullptr) continue;
    *bar1 = *bar2 = *bar3 = '\0';
    ++records;
#ifdef FAULT_HANG
    if (records == 2)
      for (;;) asm volatile("");  // a loop the compiler may not remove
#endif
#ifdef FAULT_EXIT
    if (records == 2) std::exit(0);  // the host with it
#endif
#ifdef FAULT_EXCEPTION
    if (records == 2) throw std::runtime_error("planted");
#endif
#ifdef FAULT_OVERFLOW
    // The description whole, through a copy that knows no buffer size.
    std::string record(FILTER_RECORD_LENGTH, ' ');
    record += bar3 + 1;
    record.append(120, '!');
    std::strcpy(pr, record.c_str());
    return 1;
#endif
#ifdef FAULT_LONG_RECORD
    // Nothing cut: a long description makes a long record.
    std::snprintf(pr, FILTER_RECORD_BUFFER, FILTER_RECORD_FORMAT, "", "", line, "", bar1 + 1, "", bar2 + 1,
                  (std::string(bar3 + 1) + std::string(70, '.')).c_str());
    return 1;
#endif
    char name[13], descript[65];
    CopyCut(line, name, sizeof name);
    CopyCut(bar3 + 1, descript, sizeof descript);
    FormatRecord(pr, "", "", name, "", bar1 + 1, "", bar2 + 1, descript);
    return 1;
  }
  return 0;
}

int32_t GETIMPORTSTATUS(void) {
#ifdef FAULT_PROGRESS
  return 1000 - records;  // backwards, and past the size of a small listing
#elif defined(FAULT_NUL_TAIL)
  return int32_t(std::ftell(plain));
#else
  return ListingPosition(listing);
#endif
}

FilterResult CLOSEINDEXFILE(void) {
  if (plain != nullptr) std::fclose(plain);
  plain = nullptr;
  return CloseListing(listing);
}

#ifndef FAULT_MISSING_ENTRY
void INFOFILTER(FilterWindow) {}
#endif

}  // extern "C"
