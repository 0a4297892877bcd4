// A library that exports five of a filter's six entry points (InfoFilter is missing): the host
// must refuse it and unload it again.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int16_t GETFILTERINFO(char*, int32_t*, char*) {
  return 1;
}
EXPORT int16_t OPENINDEXFILE(const char*, int32_t*) {
  return 0;
}
EXPORT int16_t READNEXTRECORD(void*, char*) {
  return 0;
}
EXPORT int32_t GETIMPORTSTATUS(void) {
  return 0;
}
EXPORT int16_t CLOSEINDEXFILE(void) {
  return 1;
}
