/* The filter plug-in contract, shared by the program and every filter library.
 *
 * A filter is a shared library that turns one archive's index listing into catalog record
 * strings, one per call. It exports the six entry points below in upper case, with C linkage;
 * the host looks them up by name without regard to case. Texts cross as NUL-terminated 8-bit
 * strings, unconverted. A filter writes no more than the sizes below into the host's buffers. */
#ifndef VANTRO_FILTER_CONTRACT_H
#define VANTRO_FILTER_CONTRACT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FILTER_EXPORT __attribute__((visibility("default")))

/* Sizes of the host's buffers, the terminating NUL included. */
#define FILTER_RECORD_BUFFER 200 /* pr of ReadNextRecord */
#define FILTER_NAME_BUFFER 80    /* lpstrName of GetFilterInfo */
#define FILTER_PATTERN_BUFFER 100 /* lpstrExtention of GetFilterInfo */

/* Every filter formats its records with this: a status space, then Drive 4, Directory 20,
 * Name 12, Version 3, Size 7, Type 1, Date 6, Descript 64 (118 characters when all fit). */
#define FILTER_RECORD_FORMAT " %-4s%-20s%-12s%-3s%-7s%-1s%-6s%-64s"
#define FILTER_RECORD_LENGTH 118

/* 1 in the upper 16 bits, 0 in the lower: version 1.0. */
#define FILTER_VERSION_1_0 65536L

typedef int16_t FilterResult; /* 16-bit signed results */
typedef struct PlatformWindow* FilterWindow;  /* the host's window, owner of a filter's message boxes */
typedef struct PlatformModule* FilterInstance;

/* What READNEXTRECORD returns: 1 with a record in pr; 0 at the end of the listing (or after a
 * fault in it that the filter has shown in a message box of its own); FILTER_READ_ERROR when the
 * listing could not be read on (a bad sector, a share gone away), with errno set to the cause.
 * The host takes an end that comes before GETIMPORTSTATUS has reached the size OPENINDEXFILE gave
 * as a failed import too: a filter that stops early by design reports the size as its position
 * once it has stopped. */
#define FILTER_READ_ERROR (-1)

/* Entry points, as exported (upper case). */
FILTER_EXPORT FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention);
FILTER_EXPORT FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen);
FILTER_EXPORT FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr);
FILTER_EXPORT int32_t GETIMPORTSTATUS(void);
FILTER_EXPORT FilterResult CLOSEINDEXFILE(void);
FILTER_EXPORT void INFOFILTER(FilterWindow hWnd);

/* Library initialisation, called by the platform's loader once the library is loaded.
 * Stores the instance handle for InfoFilter and returns 1; a 0 refuses the load. */
FILTER_EXPORT int LIBMAIN(FilterInstance hInstance, uint16_t wDataSeg, uint16_t cbHeapSize,
                          const char* lpCmdLine);

/* The same shapes as pointer types, for the host's lookups. */
typedef FilterResult (*GetFilterInfoProc)(char*, int32_t*, char*);
typedef FilterResult (*OpenIndexFileProc)(const char*, int32_t*);
typedef FilterResult (*ReadNextRecordProc)(FilterWindow, char*);
typedef int32_t (*GetImportStatusProc)(void);
typedef FilterResult (*CloseIndexFileProc)(void);
typedef void (*InfoFilterProc)(FilterWindow);
typedef int (*LibMainProc)(FilterInstance, uint16_t, uint16_t, const char*);

#ifdef __cplusplus
}
#endif

#endif
