// The FILES.BBS walk over whole texts; see bbs_entries.h. Each line goes through BbsTakeLine as
// the area-listing filter reads it (a line of at most 199 characters, the rest dropped), and the
// name and description are taken back out of the record it formats.
#include "filters/image/bbs_entries.h"

#include "filters/bbs/bbs_lines.h"
#include "filters/common/filter_contract.h"

#include <cstring>

namespace image_bbs {

namespace {

// Where the record format puts the two fields.
constexpr std::size_t kNameAt = 1 + 4 + 20;
constexpr std::size_t kDescriptAt = kNameAt + 12 + 3 + 7 + 1 + 6;

std::string_view Field(const char* record, std::size_t at, std::size_t width) {
  std::string_view field(record + at, width);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

void Deliver(const char* record, void* context,
             void (*each)(void* context, std::string_view name, std::string_view description)) {
  if (std::strlen(record) != FILTER_RECORD_LENGTH) return;
  each(context, Field(record, kNameAt, 12), Field(record, kDescriptAt, 64));
}

}  // namespace

void BbsForEachEntry(std::string_view text, void* context,
                     void (*each)(void* context, std::string_view name, std::string_view description)) {
  BbsState state = {};
  char record[FILTER_RECORD_BUFFER];
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    // Carriage returns are dropped as the filter's text stream drops them.
    char line[200];
    std::size_t length = 0;
    for (std::size_t i = 0; i < end && length < sizeof line - 1; ++i) {
      if (text[i] != '\r') line[length++] = text[i];
    }
    line[length] = '\0';
    text.remove_prefix(end);
    if (BbsTakeLine(state, line, length, record)) Deliver(record, context, each);
  }
  if (BbsFinish(state, record)) Deliver(record, context, each);
}

}  // namespace image_bbs
