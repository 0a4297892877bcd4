/* A library whose initialisation refuses the load. */
#define EXPORT __attribute__((visibility("default")))

struct PlatformModule;
EXPORT int REFUSALS = 0;

EXPORT int LibMain(struct PlatformModule* instance, unsigned short dataSeg, unsigned short heapSize,
                   const char* commandLine) {
  (void)instance;
  (void)dataSeg;
  (void)heapSize;
  (void)commandLine;
  /* Counts each call before refusing it, so a test that can read REFUSALS can tell how often
     initialisation ran. */
  ++REFUSALS;
  /* Zero is the refusal. */
  return 0;
}

EXPORT int SOMEENTRY(void) {
  return 1;
}
