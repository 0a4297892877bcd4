// The filter kit's helpers, as an installed copy carries them (<vantro/filter_kit.h>, linked
// from libvantro-filter-kit.a through VantroFilter::filter): the listing stream with its two
// progress figures, the line reader and the record formatter. They are the very code Vantro's own
// filters run, built from the same sources, so a filter that uses them reads a listing as safely
// as ours do:
//
//   OpenListing(path, &maxlen)         opens the listing as text and stores its size for the
//                                      progress bar (files past 2 GiB: see below)
//   ReadListingLine(stream, line, n)   the next line, at most n - 1 bytes of it with its line feed
//                                      when that fits, and how many bytes it stored; 0 at the end
//                                      of the listing, FILTER_READ_ERROR (errno set) when it cannot
//                                      be read on. The rest of a longer line is read and dropped,
//                                      and a NUL byte inside a line neither ends it nor makes its
//                                      tail a line of its own
//   ListingPosition(stream)            the position of the next byte, for GETIMPORTSTATUS
//   CloseListing(stream)               1 when the listing closed cleanly
//   FormatRecord(pr, drive, ...)       the record string in FILTER_RECORD_FORMAT, never more than
//                                      FILTER_RECORD_BUFFER bytes with its NUL; a value longer
//                                      than its field is kept whole (the host then refuses the
//                                      record) and is never cut
//   FormatRecordValues(pr, values)     the same from eight std::string_view slices of a line
//   SystemNameToCp437(text, out, n)    UTF-8 to code page 437, '?' for what it has no form of,
//                                      cut at n characters (never inside one) into n + 1 bytes
//   RunInfoDialog(instance, owner)     the Info dialog named INFO, ended by its OK button
//
// Both progress figures are 32-bit: a listing larger than 2 GiB reports 2147483647 as its size,
// and its position never goes past that figure.
#pragma once

#include "filters/common/filter_library.h"
#include "filters/common/filter_record.h"
#include "filters/common/filter_text.h"
