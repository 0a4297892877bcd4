// Every entry of a whole FILES.BBS text, read by the area-listing filter's own line rules
// (filters/bbs/bbs_lines.h). A bridge until those rules offer the walk themselves.
#pragma once

#include <string_view>

namespace image_bbs {

// Calls `each` for every entry of `text` in order: its name as written and its description, as
// far as the area-listing filter keeps it (64 characters).
void BbsForEachEntry(std::string_view text, void* context,
                     void (*each)(void* context, std::string_view name, std::string_view description));

}  // namespace image_bbs
