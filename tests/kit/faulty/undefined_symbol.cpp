// A library that needs a function nobody defines: the system loader refuses it.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" int NotDefinedAnywhere();

EXPORT int16_t GETFILTERINFO(char*, int32_t*, char*) {
  return int16_t(NotDefinedAnywhere());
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
EXPORT void INFOFILTER(void*) {}
