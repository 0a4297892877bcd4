// The fault seam of the file layer, for tests: makes the Nth system call of chosen kinds that the
// platform's files, text streams, profile files and replacements make fail with a chosen error,
// or move fewer bytes than asked, as a bad sector, a full disk or a signal would. Only a build with
// the tests has it; elsewhere arming it fails and nothing is counted.
//
// A fault is written "KINDS:N:ERROR" or "KINDS:N:ERROR:each": KINDS is "all" or a comma-separated
// list of open, read, write, sync, truncate, rename, close; N counts calls of those kinds from 1;
// ERROR is an error name (EIO, ENOSPC, EINTR, EACCES, EROFS, EDQUOT, EFBIG, EPERM) or "short" (a
// read or write that moves half of what was asked, at least one byte short; other kinds then fail
// with EINTR). With "each" every call from the Nth on fails, as on a disk that stays full.
//
// A program started with VANTRO_IO_FAULT in its environment arms that fault when the library
// loads; when it fires, a line "fired KIND N" is added to the file VANTRO_IO_FAULT_LOG names.
#pragma once

#include "platform/types.h"

// FALSE for a text that is no fault, or in a build without the seam.
PLATFORM_API BOOL ArmIoFault(const char* fault);
PLATFORM_API void DisarmIoFault();
// Calls of the armed kinds since the fault was armed, and whether it has fired.
PLATFORM_API long IoFaultCalls();
PLATFORM_API BOOL IoFaultFired();
