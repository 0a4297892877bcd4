// The FILES.BBS walk over whole texts; see bbs_entries.h. The area-listing filter's rules offer
// the walk themselves now: this forwards to them.
#include "filters/image/bbs_entries.h"

#include "filters/bbs/bbs_lines.h"

namespace image_bbs {

void BbsForEachEntry(std::string_view text, void* context,
                     void (*each)(void* context, std::string_view name, std::string_view description)) {
  ::BbsForEachEntry(text, context, each);
}

}  // namespace image_bbs
