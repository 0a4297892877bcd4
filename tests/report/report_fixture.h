// Hits for the report tests: a few catalog records written to a catalog of their own, opened and
// copied into the results buffer the way a search leaves them, and a selection list over them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct HitFields {
  const char* drive;
  const char* directory;
  const char* name;
  const char* version;
  const char* size;
  const char* type;
  const char* date;
  const char* description;
};

// The 118-character catalog record string of the fields, each cut or padded to its width.
std::string CatalogRecordString(const HitFields& fields);

// Allocates the work blocks (once), writes the records to a catalog in `folder`, opens it and
// fills results-buffer slots 0 to n-1 with them. The selection list is left empty.
void LoadHits(const std::string& folder, const std::vector<HitFields>& hits);
// Marks the given results-list positions (ascending) for the next report.
void MarkHits(const std::vector<int>& positions);

// 1 March 1994, 09:15:00 local time: a fixed run start for `rdate`.
std::time_t MarchFirst1994();

// A fresh, empty folder for one test's files.
std::string MakeTestFolder(const char* name);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);
