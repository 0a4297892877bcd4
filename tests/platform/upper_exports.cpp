// A tiny library for the loader's tests: upper-case exports, a variable that shows whether a load
// starts afresh, a LIBMAIN that keeps its instance handle, and a resource table of its own.
#include "platform/resources.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const DialogTemplate kDialogs[] = {
    {"INFO", WS_POPUP, 0, 0, 100, 50, "Info", nullptr, 0, nullptr, nullptr, 0},
};
const ModuleResources kResources = {kDialogs, PLATFORM_COUNT_OF(kDialogs), nullptr, 0, nullptr, 0};
}  // namespace

PLATFORM_MODULE_RESOURCES(kResources)

extern "C" {
__attribute__((visibility("default"))) int LOADCOUNTER = 0;
__attribute__((visibility("default"))) PlatformModule* SEENINSTANCE = nullptr;
}

EXPORT int LIBMAIN(PlatformModule* instance, unsigned short, unsigned short, const char*) {
  SEENINSTANCE = instance;
  return 1;
}

EXPORT int OPENINDEXFILE() {
  return ++LOADCOUNTER;
}
EXPORT int lowercaseonly() {
  return 7;
}

// Defined but not exported: a lookup must not find it.
extern "C" __attribute__((visibility("hidden"))) int HIDDENFUNC() {
  return 9;
}
EXPORT int UsesHidden() {
  return HIDDENFUNC();
}
