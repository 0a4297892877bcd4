// Fuzz target: the profile (INI) reader and writer over an arbitrary file. Reads of values and key
// lists must stay inside their buffers; a write must change the one key it names and nothing
// else, and a refused write must leave the file as it was, byte for byte.
// Input: the section, key and value (each up to a line feed; a lone "\x01" stands for a null key
// or value), one byte for the read buffer's size, then the INI file's bytes.
#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr int kBig = 1 << 16;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return lower;
}

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits a key list (names ended by NUL, the list by one more) of `length` characters.
template <typename Each>
void ForEachName(const char* list, int length, Each each) {
  for (int at = 0; at < length;) {
    size_t n = std::strlen(list + at);
    each(std::string(list + at, n));
    at += int(n) + 1;
  }
}

// Every value a reader can see: (section, key) in lower case, first section and key of a name.
using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

Snapshot Take(const char* path) {
  Snapshot all;
  auto sections = std::make_unique<char[]>(kBig);
  auto keys = std::make_unique<char[]>(kBig);
  auto value = std::make_unique<char[]>(kBig);
  int length = GetPrivateProfileString(nullptr, nullptr, "", sections.get(), kBig, path);
  ForEachName(sections.get(), length, [&](const std::string& section) {
    int keyLength = GetPrivateProfileString(section.c_str(), nullptr, "", keys.get(), kBig, path);
    ForEachName(keys.get(), keyLength, [&](const std::string& key) {
      auto where = std::make_pair(Lower(Trim(section)), Lower(Trim(key)));
      if (all.count(where)) return;
      GetPrivateProfileString(section.c_str(), key.c_str(), "", value.get(), kBig, path);
      all[where] = value.get();
    });
  });
  return all;
}

std::string FileBytes(const char* path) {
  std::string bytes;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<none>";
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(got));
  close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  for (std::string& part : parts) {
    size_t feed = input.find('\n');
    if (feed == std::string_view::npos) return 0;
    part = std::string(input.substr(0, feed));
    input.remove_prefix(feed + 1);
  }
  if (input.empty()) return 0;
  const int readSize = 1 + static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  // Names and values are C strings: a NUL ends them where the caller's text would end.
  const std::string section = parts[0].c_str();
  const bool nullKey = parts[1] == "\x01";
  const bool nullValue = parts[2] == "\x01";
  const std::string key = parts[1].c_str();
  const std::string value = parts[2].c_str();

  const std::string path =
      WriteScratchFile("fuzz.ini", reinterpret_cast<const uint8_t*>(input.data()), input.size());
  const char* ini = path.c_str();

  // Reads into a buffer of exactly the size given, so a write past it is a finding.
  auto buffer = std::make_unique<char[]>(size_t(readSize));
  int got = GetPrivateProfileString(section.c_str(), nullKey ? nullptr : key.c_str(), value.c_str(),
                                    buffer.get(), readSize, ini);
  FUZZ_CHECK(got >= 0 && got < readSize);
  FUZZ_CHECK(buffer[size_t(got)] == '\0');
  got = GetPrivateProfileString(nullptr, nullptr, "", buffer.get(), readSize, ini);
  FUZZ_CHECK(got >= 0 && got < readSize);

  const Snapshot before = Take(ini);
  const std::string bytesBefore = FileBytes(ini);
  const BOOL wrote = WritePrivateProfileString(section.c_str(), nullKey ? nullptr : key.c_str(),
                                               nullValue ? nullptr : value.c_str(), ini);
  if (!wrote) {
    FUZZ_CHECK(FileBytes(ini) == bytesBefore);
    return 0;
  }
  const Snapshot after = Take(ini);
  const std::string wantedSection = Lower(Trim(section));
  const std::string wantedKey = Lower(Trim(key));
  if (!nullKey && !nullValue) {
    // The key has its new value, every other key keeps its own, and no key comes or goes.
    Snapshot expected = before;
    expected[{wantedSection, wantedKey}] = std::string(Trim(value));
    FUZZ_CHECK(after == expected);
  } else {
    // A deletion may uncover a later key or section of the same name; other sections stay.
    for (const auto& [where, text] : before) {
      if (where.first == wantedSection) continue;
      auto found = after.find(where);
      FUZZ_CHECK(found != after.end() && found->second == text);
    }
  }
  return 0;
}
