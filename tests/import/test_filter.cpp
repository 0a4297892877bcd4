// A filter library for the tests: its "listing" is a short script of lines that say which records
// to deliver, so a test can ask for exactly the records, rejects, counts and faults it needs.
//
//   R dir|name|version|size|type|date|description   one record; a value longer than its field
//                                                   makes the record too long to be accepted
//   N count dir                                     count records in dir, named F<number>
//   FAULT                                           the filter's own fault message, then no more
//   READERROR                                       the listing cannot be read on (EIO)
//   BAD count                                       count records too long to be accepted
//   EXIT                                            the filter ends the program (exit status 0)
//   STOP                                            the end by design: no more, the position at the size
//   SLOW ms                                         wait this long before each later record
//
// Any other line is skipped.
#include "filters/common/filter_contract.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::FILE* g_index = nullptr;
long g_generateLeft = 0;
long g_badLeft = 0;
long g_generated = 0;
char g_generateDirectory[64];
int g_slowMs = 0;
int32_t g_size = 0;
bool g_stopped = false;

void Deliver(char* pr, const char* dir, const char* name, const char* version, const char* size,
             const char* type, const char* date, const char* description) {
  char record[1024];
  std::snprintf(record, sizeof record, FILTER_RECORD_FORMAT, "", dir, name, version, size, type, date,
                description);
  std::strncpy(pr, record, FILTER_RECORD_BUFFER - 1);
  pr[FILTER_RECORD_BUFFER - 1] = '\0';
}

}  // namespace

extern "C" {

FILTER_EXPORT int LIBMAIN(FilterInstance, uint16_t, uint16_t, const char*) {
  return 1;
}

FILTER_EXPORT FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention) {
  std::strcpy(lpstrName, "Test records");
  *lpVersion = FILTER_VERSION_1_0;
  std::strcpy(lpstrExtention, "Test listings (*.tst)|*.tst|");
  return 1;
}

FILTER_EXPORT FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
  struct stat info {};
  *maxlen = stat(fn, &info) == 0 ? int32_t(info.st_size) : 0;
  g_size = *maxlen;
  g_stopped = false;
  g_index = std::fopen(fn, "r");
  g_generateLeft = 0;
  g_badLeft = 0;
  g_generated = 0;
  g_slowMs = 0;
  return g_index != nullptr;
}

FILTER_EXPORT FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr) {
  if (g_slowMs > 0) usleep(useconds_t(g_slowMs) * 1000);
  if (g_badLeft > 0) {
    --g_badLeft;
    Deliver(pr, "BAD", "BAD", "", "1", "B", "940101", std::string(70, 'x').c_str());
    return 1;
  }
  if (g_generateLeft > 0) {
    --g_generateLeft;
    char name[32], description[48];
    std::snprintf(name, sizeof name, "F%ld", ++g_generated);
    std::snprintf(description, sizeof description, "Generated %ld", g_generated);
    Deliver(pr, g_generateDirectory, name, "", "1000", "B", "940101", description);
    return 1;
  }
  char line[512];
  while (g_index != nullptr && std::fgets(line, sizeof line, g_index) != nullptr) {
    line[std::strcspn(line, "\r\n")] = '\0';
    if (std::strncmp(line, "R ", 2) == 0) {
      std::string values[7];
      int field = 0;
      for (const char* c = line + 2; *c != '\0'; ++c) {
        if (*c == '|' && field < 6)
          ++field;
        else
          values[field] += *c;
      }
      Deliver(pr, values[0].c_str(), values[1].c_str(), values[2].c_str(), values[3].c_str(),
              values[4].c_str(), values[5].c_str(), values[6].c_str());
      return 1;
    }
    if (std::sscanf(line, "N %ld %63s", &g_generateLeft, g_generateDirectory) == 2) {
      return READNEXTRECORD(hWnd, pr);
    }
    if (std::strcmp(line, "FAULT") == 0) {
      MessageBox(reinterpret_cast<HWND>(hWnd), "Severe ERROR in index file", "Test", MB_OK);
      return 0;
    }
    if (std::sscanf(line, "BAD %ld", &g_badLeft) == 1) return READNEXTRECORD(hWnd, pr);
    if (std::strcmp(line, "EXIT") == 0) std::exit(0);
    if (std::strcmp(line, "READERROR") == 0) {
      errno = EIO;
      return FILTER_READ_ERROR;
    }
    if (std::strcmp(line, "STOP") == 0) {
      g_stopped = true;
      return 0;
    }
    std::sscanf(line, "SLOW %d", &g_slowMs);
  }
  return 0;
}

FILTER_EXPORT int32_t GETIMPORTSTATUS(void) {
  if (g_stopped) return g_size;
  return g_index ? int32_t(std::ftell(g_index)) : -1;
}

FILTER_EXPORT FilterResult CLOSEINDEXFILE(void) {
  const int closed = g_index ? std::fclose(g_index) : -1;
  g_index = nullptr;
  return closed == 0;
}

FILTER_EXPORT void INFOFILTER(FilterWindow) {}

}  // extern "C"
