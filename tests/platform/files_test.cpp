// Files with access and sharing modes, the read-ahead buffer, and text streams.
#include "platform/files.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using FilesTest = TempFolderTest;

enum class Way { kReadShared, kWriteShared, kReadWriteShared, kReadExclusive, kReadWriteExclusive, kCreate };

HFILE OpenAs(Way way, const std::string& path) {
  switch (way) {
    case Way::kReadShared:
      return OpenFile(path.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    case Way::kWriteShared:
      return OpenFile(path.c_str(), OF_WRITE);
    case Way::kReadWriteShared:
      return OpenFile(path.c_str(), OF_READWRITE | OF_SHARE_DENY_NONE);
    case Way::kReadExclusive:
      return OpenFile(path.c_str(), OF_READ | OF_SHARE_EXCLUSIVE);
    case Way::kReadWriteExclusive:
      return OpenFile(path.c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE);
    case Way::kCreate:
      return CreateFile(path.c_str());
  }
  return HFILE_ERROR;
}

struct SharingCase {
  Way holder;
  Way second;
  bool secondSucceeds;
};

const SharingCase kSharingCases[] = {
    {Way::kReadShared, Way::kReadShared, true},
    {Way::kReadShared, Way::kReadWriteShared, true},
    {Way::kReadWriteShared, Way::kReadShared, true},
    {Way::kWriteShared, Way::kReadShared, true},
    {Way::kReadShared, Way::kReadWriteExclusive, false},
    {Way::kReadShared, Way::kReadExclusive, false},
    {Way::kReadShared, Way::kCreate, false},
    {Way::kReadWriteExclusive, Way::kReadShared, false},
    {Way::kReadWriteExclusive, Way::kReadWriteExclusive, false},
    {Way::kReadExclusive, Way::kReadShared, false},
    {Way::kCreate, Way::kReadShared, false},
    {Way::kCreate, Way::kCreate, false},
};

}  // namespace

TEST_F(FilesTest, SharingModesBetweenTwoProcesses) {
  const std::string path = Path("catalog.dbf");
  for (const SharingCase& c : kSharingCases) {
    SCOPED_TRACE(testing::Message() << "holder " << int(c.holder) << ", second " << int(c.second));
    Put(path, "0123456789");
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HFILE file = OpenAs(c.holder, path);
      char status = file >= 0 ? 'Y' : 'N';
      [[maybe_unused]] ssize_t w = write(held[1], &status, 1);
      char go;
      [[maybe_unused]] ssize_t r = read(release[0], &go, 1);
      if (file >= 0) CloseFile(file);
      _exit(0);
    }
    char status = 0;
    ASSERT_EQ(read(held[0], &status, 1), 1);
    ASSERT_EQ(status, 'Y');
    HFILE second = OpenAs(c.second, path);
    EXPECT_EQ(second >= 0, c.secondSucceeds);
    if (second >= 0) CloseFile(second);
    // A refused creation leaves the other program's file as it was.
    if (c.second == Way::kCreate && !c.secondSucceeds && c.holder != Way::kCreate) {
      EXPECT_EQ(Get(path), "0123456789");
    }
    char go = 'x';
    ASSERT_EQ(write(release[1], &go, 1), 1);
    int exitStatus = 0;
    waitpid(child, &exitStatus, 0);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
    // Once the other program has closed the file, every open works again.
    HFILE after = OpenAs(c.second, path);
    EXPECT_GE(after, 0);
    if (after >= 0) CloseFile(after);
  }
}

TEST_F(FilesTest, SharingModesBetweenTwoOpensOfOneProgram) {
  const std::string path = Path("catalog.dbf");
  for (const SharingCase& c : kSharingCases) {
    SCOPED_TRACE(testing::Message() << "holder " << int(c.holder) << ", second " << int(c.second));
    Put(path, "0123456789");
    HFILE first = OpenAs(c.holder, path);
    ASSERT_GE(first, 0);
    HFILE second = OpenAs(c.second, path);
    EXPECT_EQ(second >= 0, c.secondSucceeds);
    if (second >= 0) CloseFile(second);
    EXPECT_EQ(CloseFile(first), 0);
  }
}

TEST_F(FilesTest, AccessModesAndFailedOpens) {
  const std::string path = Path("data");
  Put(path, "abc");
  char byte;
  HFILE reader = OpenFile(path.c_str(), OF_READ);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(WriteFile(reader, "x", 1), -1);
  EXPECT_EQ(TruncateFile(reader, 0), FALSE);
  CloseFile(reader);
  HFILE writer = OpenFile(path.c_str(), OF_WRITE);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(ReadFile(writer, &byte, 1), -1);
  CloseFile(writer);
  EXPECT_EQ(Get(path), "abc");

  for (const std::string& bad : {Path("missing"), dir_, std::string()}) {
    EXPECT_EQ(OpenFile(bad.c_str(), OF_READ), HFILE_ERROR) << bad;
  }
  EXPECT_EQ(CreateFile(Path("no/such/folder").c_str()), HFILE_ERROR);
  EXPECT_EQ(ReadFile(12345, &byte, 1), -1);
  EXPECT_EQ(CloseFile(12345), -1);
}

TEST_F(FilesTest, CreateReplacesContentsWithUmaskedMode) {
  const std::string path = Path("new.dbf");
  Put(path, std::string(1000, 'x'));
  mode_t old = umask(027);
  HFILE created = CreateFile(path.c_str());
  HFILE fresh = CreateFile(Path("fresh.dbf").c_str());
  umask(old);
  ASSERT_GE(created, 0);
  ASSERT_GE(fresh, 0);
  EXPECT_EQ(WriteFile(created, "header", 6), 6);
  EXPECT_EQ(ReadFile(created, nullptr, 0), -1);  // created files are write-only
  CloseFile(created);
  CloseFile(fresh);
  EXPECT_EQ(Get(path), "header");
  struct stat info;
  ASSERT_EQ(stat(Path("fresh.dbf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file made only if absent: linked into place whole; when another writer made the file
// meanwhile, that file stays as it is and no temporary file is left.
TEST_F(FilesTest, CommitNewFileMakesTheFileOnceOnly) {
  for (const bool madeMeanwhile : {false, true}) {
    const std::string path = Path(madeMeanwhile ? "raced.ini" : "fresh.ini");
    FileReplacement copy;
    const HFILE out = CreateReplacementFile(path.c_str(), &copy);
    ASSERT_NE(out, HFILE_ERROR);
    EXPECT_EQ(WriteFile(out, "[Ours]\n", 7), 7);
    ASSERT_EQ(CloseFile(out), 0);
    if (madeMeanwhile) Put(path, "[Theirs]\n");
    const std::string temporary = copy.temporary;
    EXPECT_EQ(CommitNewFile(&copy), madeMeanwhile ? EEXIST : 0);
    EXPECT_EQ(Get(path), madeMeanwhile ? "[Theirs]\n" : "[Ours]\n");
    EXPECT_NE(access(temporary.c_str(), F_OK), 0);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path(""))) names.push_back(entry.path().filename());
  EXPECT_EQ(names.size(), 2u);  // the two files, nothing beside them
}

TEST_F(FilesTest, RecordReadsThroughTheReadAheadBuffer) {
  // Records of 118 bytes over several read-ahead buffers, a last record cut short by the end of
  // the file, and one read larger than the buffer.
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += char('A' + (i * 7 + i / 251) % 26);
  const std::string path = Path("records");
  Put(path, bytes);
  HFILE file = OpenFile(path.c_str(), OF_READ);
  ASSERT_GE(file, 0);
  char record[118];
  long offset = 0;
  while (offset < long(bytes.size())) {
    long got = ReadFile(file, record, sizeof record);
    long expected = std::min<long>(118, long(bytes.size()) - offset);
    ASSERT_EQ(got, expected) << offset;
    ASSERT_EQ(std::string(record, size_t(got)), bytes.substr(size_t(offset), size_t(got))) << offset;
    offset += got;
  }
  EXPECT_EQ(ReadFile(file, record, sizeof record), 0);

  std::vector<char> big(200000);
  EXPECT_EQ(SeekFile(file, 50, FILE_BEGIN), 50);
  EXPECT_EQ(ReadFile(file, record, 10), 10);
  EXPECT_EQ(ReadFile(file, big.data(), long(big.size())), long(big.size()));
  EXPECT_EQ(std::string(big.data(), big.size()), bytes.substr(60, big.size()));
  EXPECT_EQ(SeekFile(file, 0, FILE_CURRENT), 60 + long(big.size()));
  CloseFile(file);
}

TEST_F(FilesTest, WritesSeeksAndTruncationKeepReadsTrue) {
  const std::string path = Path("data");
  Put(path, std::string(1000, '.'));
  HFILE both = OpenFile(path.c_str(), OF_READWRITE);
  HFILE reader = OpenFile(path.c_str(), OF_READ);
  ASSERT_GE(both, 0);
  ASSERT_GE(reader, 0);
  char buffer[16] = {};
  // Both handles now hold the whole file in their buffers.
  ASSERT_EQ(ReadFile(both, buffer, 4), 4);
  ASSERT_EQ(ReadFile(reader, buffer, 4), 4);

  EXPECT_EQ(SeekFile(both, 100, FILE_BEGIN), 100);
  EXPECT_EQ(WriteFile(both, "NEW", 3), 3);
  EXPECT_EQ(SeekFile(both, -3, FILE_CURRENT), 100);
  ASSERT_EQ(ReadFile(both, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "NEW.");
  EXPECT_EQ(SeekFile(reader, 99, FILE_BEGIN), 99);
  ASSERT_EQ(ReadFile(reader, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), ".NEW.");

  // Truncation: nothing past the new end is delivered, and a write there extends the file again.
  EXPECT_EQ(TruncateFile(both, 102), TRUE);
  EXPECT_EQ(SeekFile(reader, 100, FILE_BEGIN), 100);
  EXPECT_EQ(ReadFile(reader, buffer, 10), 2);
  EXPECT_EQ(SeekFile(both, 0, FILE_END), 102);
  EXPECT_EQ(WriteFile(both, "xyz", 3), 3);
  EXPECT_EQ(SeekFile(reader, -4, FILE_END), 101);
  ASSERT_EQ(ReadFile(reader, buffer, 10), 4);
  EXPECT_EQ(std::string(buffer, 4), "Exyz");
  EXPECT_EQ(FileSizeOf(path.c_str()), 105);

  // Seeks before the start fail and leave the position alone; past the end is allowed.
  EXPECT_EQ(SeekFile(reader, -1, FILE_BEGIN), -1);
  EXPECT_EQ(SeekFile(reader, -200, FILE_END), -1);
  EXPECT_EQ(SeekFile(reader, 0, 3), -1);  // no such origin
  EXPECT_EQ(SeekFile(reader, 0, FILE_CURRENT), 105);
  EXPECT_EQ(SeekFile(reader, 500, FILE_BEGIN), 500);
  EXPECT_EQ(ReadFile(reader, buffer, 1), 0);
  CloseFile(reader);
  CloseFile(both);
}

TEST_F(FilesTest, SizeAndModificationTime) {
  const std::string path = Path("listing.idx");
  Put(path, std::string(1234, 'x'));
  struct tm when = {};
  when.tm_year = 94;
  when.tm_mon = 2;
  when.tm_mday = 17;
  when.tm_hour = 13;
  when.tm_min = 5;
  when.tm_sec = 9;
  when.tm_isdst = -1;
  struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);

  EXPECT_EQ(FileSizeOf(path.c_str()), 1234);
  EXPECT_EQ(FileSizeOf(Path("missing").c_str()), -1);
  LocalDate date{};
  ASSERT_EQ(FileModifiedLocal(path.c_str(), &date), TRUE);
  EXPECT_EQ(date.year, 1994);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 17);
  EXPECT_EQ(date.hour, 13);
  EXPECT_EQ(date.minute, 5);
  EXPECT_EQ(date.second, 9);
  HFILE file = OpenFile(path.c_str(), OF_READ);
  LocalDate viaHandle{};
  ASSERT_EQ(FileModifiedLocalOf(file, &viaHandle), TRUE);
  EXPECT_EQ(viaHandle.day, 17);
  CloseFile(file);
  EXPECT_EQ(FileModifiedLocal(Path("missing").c_str(), &date), FALSE);
}

// ---- text streams ----------------------------------------------------------------------------

TEST_F(FilesTest, TextLineEndsRoundTrip) {
  const std::string path = Path("dirs.dir");
  TextStream* out = OpenTextStream(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WriteText(out, "GAMES\nUTIL", 10), 10);
  EXPECT_EQ(WriteTextChar(out, '\n'), 1);
  EXPECT_EQ(WriteText(out, "\n", 1), 1);
  EXPECT_EQ(CloseTextStream(out), 0);
  EXPECT_EQ(Get(path), "GAMES\r\nUTIL\r\n\r\n");

  TextStream* appended = OpenTextStream(path.c_str(), "a");
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(WriteText(appended, "LAST", 4), 4);
  EXPECT_EQ(CloseTextStream(appended), 0);

  TextStream* in = OpenTextStream(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char line[80];
  const char* expected[] = {"GAMES\n", "UTIL\n", "\n", "LAST"};
  for (const char* want : expected) {
    ASSERT_NE(ReadTextLine(in, line, sizeof line), nullptr);
    EXPECT_STREQ(line, want);
  }
  EXPECT_EQ(TextStreamAtEnd(in), TRUE);  // the last line had no line feed
  EXPECT_EQ(ReadTextLine(in, line, sizeof line), nullptr);
  EXPECT_EQ(CloseTextStream(in), 0);

  // "w" empties what was there.
  out = OpenTextStream(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(CloseTextStream(out), 0);
  EXPECT_EQ(Get(path), "");
}

// The end of a file and a read that failed both end a reading loop; only the error indicator
// tells them apart, and a write that failed sets it too. (This process's memory file answers a
// read at offset 0 with EIO; /dev/full refuses every write with ENOSPC.)
TEST_F(FilesTest, TextStreamsTellAnErrorFromTheEnd) {
  const std::string path = Path("short.txt");
  Put(path, "one\n");
  char line[16];
  TextStream* in = OpenTextStream(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_NE(ReadTextLine(in, line, sizeof line), nullptr);
  EXPECT_EQ(ReadTextLine(in, line, sizeof line), nullptr);
  EXPECT_EQ(TextStreamAtEnd(in), TRUE);
  EXPECT_EQ(TextStreamError(in), 0);
  EXPECT_EQ(CloseTextStream(in), 0);

  in = OpenTextStream("/proc/self/mem", "r");
  if (in != nullptr) {
    EXPECT_EQ(ReadTextLine(in, line, sizeof line), nullptr);
    EXPECT_EQ(TextStreamAtEnd(in), TRUE);
    EXPECT_EQ(TextStreamError(in), EIO);
    EXPECT_EQ(CloseTextStream(in), -1);
  }

  TextStream* out = OpenTextStream("/dev/full", "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WriteText(out, "x\n", 2), 2);
  EXPECT_EQ(TextStreamError(out), 0);  // still waiting in the buffer
  EXPECT_EQ(FlushTextStream(out), FALSE);
  EXPECT_EQ(TextStreamError(out), ENOSPC);
  EXPECT_EQ(CloseTextStream(out), -1);
}

TEST_F(FilesTest, TextReadsCutLongLinesAndReportPositionsInFileBytes) {
  const std::string path = Path("index.txt");
  // Mixed line ends: CR LF, a bare LF, a stray CR inside a line.
  Put(path, "ABCDEFGHIJKL\r\nxy\nq\rz\r\n");
  TextStream* in = OpenTextStream(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char line[8];
  struct Step {
    const char* text;
    long position;
  } steps[] = {
      {"ABCDEFG", 7},   // at most size - 1 characters
      {"HIJKL\n", 14},  // the rest of the line; the dropped CR counts as a byte of the file
      {"xy\n", 17},
      {"qz\n", 22},
  };
  EXPECT_EQ(TextStreamPosition(in), 0);
  for (const Step& step : steps) {
    ASSERT_NE(ReadTextLine(in, line, sizeof line), nullptr) << step.text;
    EXPECT_STREQ(line, step.text);
    EXPECT_EQ(TextStreamPosition(in), step.position) << step.text;
    EXPECT_EQ(TextStreamAtEnd(in), FALSE);
  }
  EXPECT_EQ(ReadTextLine(in, line, sizeof line), nullptr);
  EXPECT_EQ(TextStreamAtEnd(in), TRUE);
  EXPECT_EQ(TextStreamPosition(in), 22);
  EXPECT_EQ(CloseTextStream(in), 0);
}

TEST_F(FilesTest, TextLineLongerThanTheStreamBuffer) {
  const std::string path = Path("long.txt");
  std::string longLine;
  for (int i = 0; i < 150000; ++i) longLine += char('a' + i % 26);
  Put(path, longLine + "\r\nend\r\n");
  TextStream* in = OpenTextStream(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::string joined;
  char piece[200];
  while (ReadTextLine(in, piece, sizeof piece)) {
    ASSERT_LE(std::strlen(piece), 199u);
    joined += piece;
  }
  EXPECT_EQ(joined, longLine + "\nend\n");
  EXPECT_EQ(TextStreamPosition(in), long(longLine.size()) + 7);
  CloseTextStream(in);
}

// Lines are moved in blocks where they hold no line end: whatever the bytes, the buffer's size
// and where the stream's own buffer ends, the pieces and positions are those of a reading byte
// by byte (carriage returns dropped, a line feed ends a piece, a full buffer ends it too).
TEST_F(FilesTest, TextLinesInBlocksReadAsByteByByte) {
  std::srand(1993);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', ' ', '\x81'};
  for (int round = 0; round < 60; ++round) {
    // Long runs without a line end, stray and paired line ends, NUL bytes, and a file longer
    // than the stream's 64 KiB buffer now and then.
    std::string text;
    const std::size_t length = round % 10 == 0 ? 70000 + std::size_t(std::rand() % 5000) : std::size_t(std::rand() % 600);
    while (text.size() < length) {
      const int run = std::rand() % 4 == 0 ? std::rand() % 90 : 1;
      const char c = alphabet[std::size_t(std::rand()) % sizeof alphabet];
      for (int k = 0; k < run; ++k) text += run > 1 ? char('a' + k % 26) : c;
      if (std::rand() % 5 == 0) text += "\r\n";
    }
    const std::string path = Path(("blocks" + std::to_string(round) + ".txt").c_str());
    Put(path, text);
    const int size = 2 + std::rand() % 260;
    TextStream* in = OpenTextStream(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::size_t at = 0;
    std::vector<char> piece(std::size_t(size) + 16, '#');
    for (;;) {
      std::string expected;
      while (at < text.size() && expected.size() < std::size_t(size - 1)) {
        const char c = text[at++];
        if (c == '\r') continue;
        expected += c;
        if (c == '\n') break;
      }
      const int n = ReadTextLineCounted(in, piece.data(), size);
      ASSERT_EQ(std::string(piece.data(), std::size_t(n)), expected) << "round " << round << ", size " << size;
      ASSERT_EQ(piece[std::size_t(n)], '\0');
      for (std::size_t k = std::size_t(size); k < piece.size(); ++k) ASSERT_EQ(piece[k], '#') << "past the buffer";
      if (n == 0) break;
      ASSERT_EQ(TextStreamPosition(in), long(at)) << "round " << round;
    }
    EXPECT_EQ(at, text.size());
    CloseTextStream(in);
  }
}

TEST_F(FilesTest, TextStreamRefusalsAndSharing) {
  const std::string path = Path("listing.txt");
  Put(path, "line\r\n");
  for (const char* mode : {"r+", "rb", "x", ""})
    EXPECT_EQ(OpenTextStream(path.c_str(), mode), nullptr) << mode;
  EXPECT_EQ(OpenTextStream(Path("missing").c_str(), "r"), nullptr);
  EXPECT_EQ(OpenTextStream(dir_.c_str(), "r"), nullptr);

  TextStream* in = OpenTextStream(path.c_str(), "rt");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(WriteText(in, "x", 1), -1);
  // A listing being read cannot be re-created as a catalog under the reader, nor opened for update.
  EXPECT_EQ(CreateFile(path.c_str()), HFILE_ERROR);
  EXPECT_EQ(OpenFile(path.c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
  HFILE shared = OpenFile(path.c_str(), OF_READ);
  EXPECT_GE(shared, 0);
  CloseFile(shared);
  char line[10];
  ASSERT_NE(ReadTextLine(in, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "line\n");
  CloseTextStream(in);
  EXPECT_EQ(Get(path), "line\r\n");
}

TEST_F(FilesTest, AReadErrorEndsTheStream) {
  // Reading this file at offset 0 fails with an I/O error; a loop reading until the end must stop.
  TextStream* in = OpenTextStream("/proc/self/mem", "r");
  ASSERT_NE(in, nullptr);
  char line[10];
  EXPECT_EQ(ReadTextLine(in, line, sizeof line), nullptr);
  EXPECT_EQ(TextStreamAtEnd(in), TRUE);
  EXPECT_EQ(CloseTextStream(in), -1);  // the error is reported when the stream closes
}

TEST_F(FilesTest, TextOutputToAPipe) {
  // A report written to a pipe (its output sent on to another program): nothing to lock or empty.
  const std::string path = Path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // keeps the pipe's bytes until read
  ASSERT_GE(reader, 0);
  TextStream* out = OpenTextStream(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WriteText(out, "Marked files\n", 13), 13);
  EXPECT_EQ(CloseTextStream(out), 0);
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got - 1), 14);
  EXPECT_STREQ(got, "Marked files\r\n");
  close(reader);
}
