// Profile (INI) files: named sections of key=value lines. Section and key names match without
// regard to case; blanks around names and values are ignored; lines beginning with ";" are
// comments. Writes keep every other line as it was and never leave a half-written file.
#pragma once

#include "platform/types.h"

// Reads one value into buffer (size includes the NUL), cut to fit. The default applies when the
// file, the section or the key is missing. With a null key, reads the section's key names in
// key-list form: each name ended by a NUL, the list by one more NUL, cut to fit the buffer.
// Returns the number of characters stored, not counting the final NUL(s).
PLATFORM_API int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                         char* buffer, int size, const char* path);

// Replaces the key's value where it stands or adds the key (creating the section and the file as
// needed). With section, key and value all null: returns 1 and does nothing, since every read
// parses the file as it is on disk and no copy is kept to flush. Returns 1 on success, 0 on
// failure: the file cannot be read or written, it is read-only (for the privileged user too when
// no one may write it), or a name or the value holds a line break (or a name could not be read
// back as written: "]" in a section name, a key holding "=" or starting with "[" or ";"). Nothing
// changes on failure.
PLATFORM_API BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                            const char* path);
