// Fuzz target: template expansion and every placeholder's value over the fuzz hits.
// Input: one byte for the marked hits, one for the hit expanded and the page number, then the
// template text (up to a NUL, as a script line hands it over).
#include "fuzz/fuzz_support.h"
#include "fuzz/report_hits.h"
#include "report/report.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadFuzzHits();
  if (size < 2) return 0;
  MarkFuzzHits(data[0] | 1u);  // one hit at least: a report runs only over marked hits
  ExpansionContext context{};
  context.recordPosition = DWORD(data[1] & 0x0F) % DWORD(g_markedCount);
  context.pageNumber = short(data[1] >> 4);
  context.runStart = std::time_t(762000000) + std::time_t(data[1]) * 86400;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  // Exactly the documented sizes on the heap, so a write past either is a finding.
  auto out = std::make_unique<char[]>(kExpansionSize);
  ExpandTemplate(text.c_str(), out.get(), context);
  FUZZ_CHECK(std::memchr(out.get(), '\0', kExpansionSize) != nullptr);

  auto value = std::make_unique<char[]>(kValueSize);
  for (int number = 0; number <= kPlaceholderDescriptionCut; ++number) {
    int cut = number == kPlaceholderDescriptionCut ? int(data[1]) % 100 : 0;
    int length = PlaceholderValue(context, number, cut, value.get());
    FUZZ_CHECK(length >= 0 && length < kValueSize && int(std::strlen(value.get())) == length);
  }
  return 0;
}
