// Text that a filter takes from the system rather than from its listing: names of folders and
// files, which this platform spells in UTF-8 while the catalog holds code page 437. Plain code,
// no file and no window.
#pragma once

#include <cstddef>
#include <string_view>

// Converts `name`, in the system's encoding (UTF-8), to code page 437 into `out`, which holds
// `limit` characters and a NUL (limit + 1 bytes): a character that code page 437 lacks, and a
// byte that is no valid UTF-8, becomes '?'. Code page 437 spends one byte on each character, so
// the cut at `limit` characters never falls inside one. Returns the length stored.
std::size_t SystemNameToCp437(std::string_view name, char* out, std::size_t limit);
