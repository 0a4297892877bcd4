// search_bench: how long a few-hit search of a large catalog takes through the desktop search
// (with the real per-field message pump), side by side with ripgrep counting a word over the
// same cached file, and how much memory the process needs as the catalog grows.
//
//   search_bench [--records N[,N...]] [--dir FOLDER] [--runs R]
//
// Catalogs are written to FOLDER (default /tmp) and deleted afterwards.
#include "bench/bench_random.h"
#include "catalog/catalog.h"
#include "platform/files.h"
#include "platform/window.h"
#include "search/search_dialog.h"
#include "search/search_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kWord = "quaternion";

using Random = BenchRandom;

const char* const kAreas[] = {"WIN3", "DOS", "OS2", "MSDOS", "PC"};
const char* const kTopics[] = {"UTIL",  "GAMES",  "GRAPHICS", "SOUND",    "EDITORS",  "COMM",    "PROGRAM",
                               "MATH",  "EDUCAT", "ARCHIVE",  "DESKTOP",  "FONTS",    "PRINTER", "NETWORK",
                               "VIRUS", "DISK",   "DATABASE", "SPREADSH", "BUSINESS", "HAM"};
const char* const kWords[] = {"utility", "for",     "Windows", "shareware", "version", "with",   "the",
                              "program", "viewer",  "editor",  "game",      "fast",    "small",  "and",
                              "file",    "manager", "clock",   "icons",     "sound",   "driver", "a",
                              "of",      "screen",  "saver",   "printer",   "text",    "menu",   "tool",
                              "BMP",     "GIF",     "PCX",     "convert",   "update",  "fix",    "demo"};
const char* const kTypes = "AFBTG";

void Put(std::string& record, size_t at, size_t width, const std::string& value) {
  record.replace(at, std::min(width, value.size()), value.substr(0, width));
}

// One catalog record of the kind the filters deliver: a directory of an area and a topic, an
// 8.3 name, a version now and then, a size, a type, a date of 1988 to 1999 and a description of
// a few words. About one record in 200,000 mentions the benchmark word in the MATH directories.
std::string RealisticRecord(Random& random, bool plant) {
  std::string record(kCatalogRecordLength, ' ');
  const char* area = kAreas[random.Below(5)];
  const char* topic = plant ? "MATH" : kTopics[random.Below(20)];
  Put(record, 5, 20, std::string(area) + "/" + topic);
  std::string name;
  const int nameLength = 3 + int(random.Below(6));
  for (int i = 0; i < nameLength; ++i) name += char('A' + random.Below(26));
  name += random.Below(3) == 0 ? ".EXE" : ".ZIP";
  if (plant) name = "QUAT" + name.substr(4);
  Put(record, 25, 12, name);
  if (random.Below(4) == 0)
    Put(record, 37, 3, std::to_string(1 + random.Below(4)) + "." + std::to_string(random.Below(10)));
  Put(record, 40, 7, std::to_string(1000 + random.Below(2000000)));
  record[47] = kTypes[random.Below(5)];
  char date[8];
  std::snprintf(date, sizeof date, "%02u%02u%02u", 88 + random.Below(12), 1 + random.Below(12),
                1 + random.Below(28));
  Put(record, 48, 6, date);
  std::string description;
  const int words = 4 + int(random.Below(7));
  for (int i = 0; i < words; ++i) {
    if (i > 0) description += ' ';
    description += kWords[random.Below(sizeof kWords / sizeof kWords[0])];
  }
  if (plant) description = "Quaternion math library, " + description;
  Put(record, 54, 64, description);
  return record;
}

// Writes the catalog: the header through CreateCatalog, then the same bytes AppendRecord would
// write, a thousand records per write, then the count.
bool WriteCatalog(const std::string& path, long records, long* planted) {
  const HFILE file = CreateCatalog(path.c_str(), kCatalogSchema, nullptr);
  if (file < 0) return false;
  Random random{0x9E3779B97F4A7C15ull};
  std::string block;
  block.reserve(1000 * kCatalogRecordLength);
  *planted = 0;
  for (long i = 0; i < records; ++i) {
    const bool plant = random.Below(200000) == 0;
    *planted += plant;
    block += RealisticRecord(random, plant);
    if (block.size() >= 1000 * size_t(kCatalogRecordLength) || i + 1 == records) {
      if (WriteFile(file, block.data(), long(block.size())) != long(block.size())) return false;
      block.clear();
    }
  }
  return WriteRecordCount(file, DWORD(records)) && CloseCatalog(file);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs ripgrep over the file with its output thrown away; returns the wall time, or -1.
double TimeRipgrep(const std::string& path, std::string* count) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {"rg", "--count-matches", "-i", "-F", kWord, path.c_str(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawnp(&child, "rg", &actions, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  close(out[1]);
  char buffer[64];
  count->clear();
  long got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) count->append(buffer, size_t(got));
  int status = 0;
  waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  close(out[0]);
  posix_spawn_file_actions_destroy(&actions);
  while (!count->empty() && (count->back() == '\n')) count->pop_back();
  return WIFEXITED(status) ? Seconds(end - start) : -1;
}

struct Windows {
  HWND list, counter, bar;
};

// The desktop search as the search dialog runs it: open, search, close.
double TimeSearch(const std::string& path, const Windows& windows, int* hits) {
  Criteria criteria = {};
  std::strcpy(criteria[FIELD_DIRECTORY], "math");
  std::strcpy(criteria[FIELD_NAME], "quat");
  std::strcpy(criteria[FIELD_DESCRIPT], kWord);
  g_matchCase = 0;
  std::strcpy(g_dateFrom, "880101");
  std::strcpy(g_dateTo, "991231");
  SendMessage(windows.list, LB_RESETCONTENT, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  g_searchRunning = 1;
  const HFILE file = OpenCatalog(path.c_str(), FALSE);
  if (file < 0) return -1;
  *hits = SearchCatalog(file, criteria, windows.list, windows.counter, windows.bar);
  CloseCatalog(file);
  g_searchRunning = 0;
  return Seconds(std::chrono::steady_clock::now() - start);
}

// What a scan of the file costs by itself: the same chunked reads with nothing tested.
double TimeReadsOnly(const std::string& path) {
  std::vector<char> chunk(size_t(508) * kCatalogRecordLength);
  const auto start = std::chrono::steady_clock::now();
  const HFILE file = OpenFile(path.c_str(), OF_READ);
  if (file < 0) return -1;
  while (ReadFile(file, chunk.data(), long(chunk.size())) > 0) {
  }
  CloseFile(file);
  return Seconds(std::chrono::steady_clock::now() - start);
}

// The cost of one message-pump call with nothing pending.
double PumpNanoseconds() {
  constexpr long kCalls = 20000000;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kCalls; ++i) PumpWaitingMessages();
  return Seconds(std::chrono::steady_clock::now() - start) * 1e9 / kCalls;
}

long PeakKilobytes(int who) {
  rusage usage = {};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {1000000, 10000000};
  std::string folder = "/tmp";
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      sizes.clear();
      for (char* p = argv[++i]; *p != '\0';) {
        sizes.push_back(std::strtol(p, &p, 10));
        if (*p == ',')
          ++p;
        else if (*p != '\0')
          break;
      }
    } else if (arg == "--dir" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--records N[,N...]] [--dir FOLDER] [--runs R]\n", argv[0]);
      return 2;
    }
  }

  AllocateWorkBlocks();
  // Headless windows, as the batch program has them: the list box, the counter and a bar.
  WNDCLASS barClass = {};
  barClass.lpfnWndProc = DefWindowProc;
  barClass.lpszClassName = "BenchBar";
  RegisterClass(&barClass);
  Windows windows;
  HWND dialog = CreateWindow("BenchBar", "Vantro - Searching", 0, 0, 0, 100, 50, nullptr, 0, nullptr, 0);
  windows.list = CreateWindow(kListBoxClass, "", LBS_NOTIFY, 0, 0, 100, 100, nullptr, 400, nullptr, 0);
  windows.counter = CreateWindow(kStaticClass, "0 records found.", 0, 0, 0, 100, 10, dialog, 101, nullptr, 0);
  windows.bar = CreateWindow("BenchBar", "", 0, 0, 0, 100, 10, dialog, 500, nullptr, 0);
  if (windows.list == nullptr || windows.bar == nullptr)
    std::printf("note: the platform gives no headless windows yet; list and bar messages go nowhere\n");

  std::printf("empty message pump: %.2f ns per call\n", PumpNanoseconds());
  std::printf(
      "search: Directory \"math\", Filename \"quat\", Description \"%s\", Match Case off, "
      "880101 to 991231; median of %d runs on the cached file\n\n",
      kWord, runs);
  std::printf("%12s %10s %6s %12s %12s %12s %8s %12s %12s\n", "records", "file MB", "hits", "search ms",
              "rg ms", "reads ms", "ratio", "peak RSS KB", "rg RSS KB");
  int status = 0;
  for (long records : sizes) {
    const std::string path = folder + "/vantro-search-bench-" + std::to_string(getpid()) + ".dbf";
    long planted = 0;
    if (!WriteCatalog(path, records, &planted)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      unlink(path.c_str());
      return 1;
    }
    std::string rgCount;
    int hits = 0;
    TimeReadsOnly(path);  // brings the file into the cache
    TimeRipgrep(path, &rgCount);
    TimeSearch(path, windows, &hits);
    std::vector<double> ours, theirs, reads;
    for (int r = 0; r < runs; ++r) {
      theirs.push_back(TimeRipgrep(path, &rgCount));
      ours.push_back(TimeSearch(path, windows, &hits));
      reads.push_back(TimeReadsOnly(path));
    }
    const double search = Median(ours), rg = Median(theirs);
    std::printf("%12ld %10.1f %6d %12.1f %12.1f %12.1f %8.2f %12ld %12ld\n", records,
                double(FileSizeOf(path.c_str())) / 1e6, hits, search * 1e3, rg * 1e3, Median(reads) * 1e3,
                search / rg, PeakKilobytes(RUSAGE_SELF), PeakKilobytes(RUSAGE_CHILDREN));
    if (hits != planted || rgCount != std::to_string(planted)) {
      std::fprintf(stderr, "hits disagree: planted %ld, search %d, rg %s\n", planted, hits, rgCount.c_str());
      status = 1;
    }
    unlink(path.c_str());
  }
  std::printf("\nratio = search time / rg time (below 1: the search is faster)\n");
  FreeWorkBlocks();
  return status;
}
