// Files with access and sharing modes, raw byte reads and writes, and buffered text streams in the
// platform's text mode (a line feed is written as CR LF; carriage returns are dropped on reading).
// Catalog, listing and report bytes pass through unchanged: no character-set conversion here.
#pragma once

#include "platform/paths.h"
#include "platform/types.h"

#include <cstdio>

// Access modes (low bits) and sharing modes, combined with |.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_ACCESSMASK = 0x0003;  // the access mode among the bits
// Shared: others may read and write meanwhile (the default).
constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
// Exclusive: fails while the file is open elsewhere, and makes other opens fail meanwhile.
// Enforced between processes with open-file-description locks.
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;

// Opens an existing file. Returns a handle >= 0, or HFILE_ERROR.
PLATFORM_API HFILE OpenFile(const char* path, UINT mode);
// Creates a file for writing, exclusive, replacing an existing file's contents. HFILE_ERROR on failure.
PLATFORM_API HFILE CreateFile(const char* path);
// Creates a file that must not exist yet, for writing, exclusive; a link in its place is not
// followed. HFILE_ERROR on failure (EEXIST when something has the name already).
PLATFORM_API HFILE CreateNewFile(const char* path);
// Raw reads and writes return the number of bytes moved, or -1 (HFILE_ERROR) on failure.
PLATFORM_API long ReadFile(HFILE file, void* buffer, long count);
PLATFORM_API long WriteFile(HFILE file, const void* buffer, long count);
// Reads count bytes at offset from the file's start without moving the handle's position, until
// count bytes have come or the file ends; safe to call from several threads at once on one
// handle. Returns the bytes read, or -1 when nothing could be read for an error.
PLATFORM_API long ReadFileAt(HFILE file, void* buffer, long count, long offset);
// Where a seek counts from.
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;
// Moves to offset from the origin (FILE_BEGIN, FILE_CURRENT or FILE_END). Returns the new
// position, or -1.
PLATFORM_API long SeekFile(HFILE file, long offset, int origin);
// Cuts the file at the given length (used to drop a partly written record).
PLATFORM_API BOOL TruncateFile(HFILE file, long length);
// Returns 0 on success, -1 on failure.
PLATFORM_API int CloseFile(HFILE file);

// A file's size in bytes, -1 when it cannot be read.
PLATFORM_API long FileSizeOf(const char* path);

struct LocalDate {
  int year;   // full year, e.g. 1994
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour, minute, second;
};
// The last-modification time of a file (by path or open handle) as a local date.
PLATFORM_API BOOL FileModifiedLocal(const char* path, LocalDate* out);
PLATFORM_API BOOL FileModifiedLocalOf(HFILE file, LocalDate* out);

// Buffered text streams. Mode: "r" read, "w" write (create or empty), "a" append (create if
// absent), "wx" write a file that must not exist yet (a link in its place is not followed).
struct TextStream;
PLATFORM_API TextStream* OpenTextStream(const char* path, const char* mode);
// Reads at most size - 1 characters, up to and including a line feed, into buffer and ends it with
// a NUL (the rest of a longer line comes with the next read). Carriage returns are dropped.
// Returns buffer, or nullptr when nothing could be read (end of file or error).
PLATFORM_API char* ReadTextLine(TextStream* stream, char* buffer, int size);
// The same, returning how many characters were stored (0 when nothing could be read), so that a
// caller can measure a line that holds a NUL.
PLATFORM_API int ReadTextLineCounted(TextStream* stream, char* buffer, int size);
// The end-of-file indicator: set once a read has met the end of the file, or an error (a stream
// that cannot be read on counts as ended, so a loop reading until the end stops).
PLATFORM_API BOOL TextStreamAtEnd(TextStream* stream);
// The error indicator: 0 while every read and write of the stream has succeeded, else the
// system's error number of the first that failed. A reader tells a listing that could not be read
// to its end from one that ended by this.
PLATFORM_API int TextStreamError(TextStream* stream);
// Writes text; each line feed becomes CR LF. Returns the number of characters taken, -1 on error.
PLATFORM_API long WriteText(TextStream* stream, const char* text, long count);
PLATFORM_API long WriteTextChar(TextStream* stream, char c);
// The position as a byte offset in the file (of the next byte a read delivers), -1 on error.
PLATFORM_API long TextStreamPosition(TextStream* stream);
PLATFORM_API BOOL FlushTextStream(TextStream* stream);
// Returns 0 when the stream was flushed and closed without error, -1 otherwise.
PLATFORM_API int CloseTextStream(TextStream* stream);

// Replacing a file whole. The new version is written under a temporary name beside the file it
// replaces (when the path is a link, beside the file the link names, and the link stays), made
// exclusively under an unpredictable name, never through a link, with the old file's mode (a new
// file gets the mode any new file of the user gets). Committing syncs it to the disk, renames it
// over the old one and syncs the folder, so after a crash or a power loss the name holds either
// the old file or the whole new one. The temporary name is "<file>.new-<process id>-<random>", so
// that a later run can tell a leftover of a process that no longer runs.
struct FileReplacement {
  char target[kPathSize];          // the file replaced (links resolved)
  char temporary[kPathSize + 48];  // where the new version is written meanwhile
  BOOL replacing;                  // the target exists and is replaced (FALSE: made anew)
  int descriptor;                  // the temporary file's, kept until committed or discarded
};
// Creates the temporary file, open for reading and writing, exclusive. HFILE_ERROR with errno set
// when it cannot be made; a path naming something other than a regular file is refused (EINVAL,
// EISDIR): a device or a pipe is never replaced by a file.
PLATFORM_API HFILE CreateReplacementFile(const char* path, FileReplacement* replacement);
// The same as a text stream for writing ("w").
PLATFORM_API TextStream* CreateReplacementStream(const char* path, FileReplacement* replacement);
// Puts the new version in place once its handle or stream is closed: 0, or the system's error
// number when it could not be synced or renamed (the temporary file is then removed, the old file
// stays). A folder that cannot be synced after the rename is not a failure: the file is in place.
PLATFORM_API int CommitReplacement(FileReplacement* replacement);
// The same for a file that is to be made only if nothing has its name yet (the first of several
// programs starting at once makes it, and its file stays): the new version is linked into place
// instead of renamed over. EEXIST when a file had the name by then (the temporary file is removed
// and that file stays as it is).
PLATFORM_API int CommitNewFile(FileReplacement* replacement);
// Removes the temporary file; the old file stays. Harmless on one committed or discarded already.
PLATFORM_API void DiscardReplacement(FileReplacement* replacement);
// Removes the temporary files of replacements of this path left by processes that no longer run
// (killed, or ended at once by a second Ctrl-C).
PLATFORM_API void RemoveStaleReplacements(const char* path);
// Removes the temporary files of the replacements under way, for a program ending at once (a
// second Ctrl-C, an exit from inside a plug-in): the old files stay. Safe in a signal handler.
// Returns how many were removed.
PLATFORM_API int RemovePendingReplacements();
// A file to put back should the program end at once while it is being changed: cut to `length`,
// then `count` bytes (at most 8) written at `offset`. One at a time; `file` < 0 clears it.
PLATFORM_API void SetRestoreAtOnce(HFILE file, long length, long offset, const void* bytes, int count);
// Puts that file back (a second Ctrl-C during an append). Safe in a signal handler. TRUE when
// there was one and it was put back.
PLATFORM_API BOOL RestoreAtOnce();
// Replaces a file by these bytes, as above in one call. 0 or the system's error number.
PLATFORM_API int ReplaceFileWith(const char* path, const void* data, long size);

// Whether two paths name one file: the same device and inode when both exist (links followed),
// otherwise the same resolved folder and the same name (a file not made yet has no inode).
PLATFORM_API BOOL SameFile(const char* a, const char* b);
