// Hits for the report fuzz targets: a few catalog records with awkward field values (empty,
// full width, bytes above 127, a date that is no date), written to a catalog of the scratch
// folder and copied into the results buffer the way a search leaves them.
#pragma once

constexpr int kFuzzHitCount = 6;
// Allocates the work blocks and loads the hits (once per process).
void LoadFuzzHits();
// Marks the hits whose bits are set in `mask` (hit 0 for bit 0), ascending.
void MarkFuzzHits(unsigned mask);
