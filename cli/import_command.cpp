// `import`: a listing through a filter into a new catalog, or appended to one, by the same loop
// the desktop's import dialog runs.
#include "cli/command.h"
#include "cli/console.h"
#include "cli/import_observer.h"
#include "cli/spool.h"
#include "cli/settings.h"
#include "import/filter_host.h"
#include "import/import_loop.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "program/program_state.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

class ImportCommand : public Command {
 public:
  const char* Name() const override { return "import"; }
  const char* Description() const override {
    return "Import listings through a filter into a new catalog, or append them to one";
  }
  void Define(CLI::App& app) override {
    app.add_option("LISTING", listings_,
                   "The index listings to read, one after the other (-: standard input)")
        ->required();
    // The listings take every positional argument (CLI11 fills the first positional greedily); the
    // last of them is the catalog, taken off in Execute.
    app.add_option("CATALOG", catalog_, "The catalog file to create (or to append to); required");
    app.add_option("--filter", filter_, "A key of the INI file's Filters section, or a library path")
        ->required();
    app.add_flag("--append", append_, "Append to an existing catalog instead of creating one");
    app.add_flag("--no-index", noIndex_, "Make no index beside the catalog (and remove one that is there)");
    app.add_flag("--keep-going", keepGoing_, "With several listings, go on after one that fails");
    app.add_option("--on-bad", onBad_, "A rejected record: skip it (default) or abort the import")
        ->check(CLI::IsMember({"skip", "abort"}));
    app.footer(kIniHelpFooter);
  }
  int Execute() override;

 private:
  // One listing (listing_) into catalog_. `wrote` tells whether the catalog now holds its records
  // (made anew, or appended to; a failed replacing run keeps the old catalog, and holds none);
  // `cancelled` whether the user stopped it.
  int ImportOne(bool append, bool named, bool* wrote, bool* cancelled);
  // The steps of ImportOne, in order.
  bool LoadVersionOneFilter();
  bool ListingIsAFile();
  int Summarize(const ImportResult& result, bool filterFault, bool named, bool* wrote, bool* cancelled,
                CliImportObserver& observer);
  // The steps of Execute, in order.
  int CheckArguments();
  bool CheckPathLengths();
  int ImportEach();

  std::vector<std::string> listings_;
  std::string listing_;  // the one being imported
  std::string shown_;    // its name in the summary lines: "-" for standard input, not its copy
  std::string catalog_;
  std::string filter_;
  std::string onBad_ = "skip";
  bool append_ = false;
  bool keepGoing_ = false;
  bool noIndex_ = false;
};

// The INI key that names the filter (keys match without regard to case, as the platform's
// profile reads do); anything else is taken as a library name or path.
std::string FilterLibrary(const std::string& requested) {
  for (int i = 0; i < g_filterKeys.count; ++i) {
    if (strcasecmp(g_filterKeys.keys[i], requested.c_str()) == 0) return g_filterKeys.keys[i];
  }
  return requested;
}

int ImportCommand::Execute() {
  // An import writes only messages, to standard error. When whatever reads them goes away (the
  // end of a pipe into head, say), the messages are lost but the import must still end as it
  // always does, with the record count written; without this the broken pipe would end the
  // program between two records and leave the header short of the records in the file.
  std::signal(SIGPIPE, SIG_IGN);
  const int status = CheckArguments();
  if (status != kExitSuccess) return status;
  if (!LoadIniSettings()) return kExitFailed;
  if (!CheckPathLengths()) return kExitUsage;
  return ImportEach();
}

int ImportCommand::CheckArguments() {
  if (catalog_.empty() && listings_.size() >= 2) {
    catalog_ = listings_.back();
    listings_.pop_back();
  }
  if (catalog_.empty()) {
    ReportLine("CATALOG is required");
    return kExitUsage;
  }
  if (catalog_ == kStandardStream) {
    ReportLine("a catalog cannot be written to standard output: name a file (./- for one named -)");
    return kExitUsage;
  }
  if (std::count(listings_.begin(), listings_.end(), std::string(kStandardStream)) > 1) {
    ReportLine("standard input (-) can be read once only");
    return kExitUsage;
  }
  return kExitSuccess;
}

bool ImportCommand::CheckPathLengths() {
  for (const std::string& listing : listings_) {
    if (listing.size() >= kPathSize || catalog_.size() >= kPathSize) {
      ReportLine("cannot import" + FileCause(listing.size() >= kPathSize ? listing : catalog_, ENAMETOOLONG));
      return false;
    }
  }
  return true;
}

// Several listings go into the catalog one after the other: without --append the first makes
// it anew (once one has made it, the others are appended; while a replacing run fails and keeps
// the old catalog, the next listing makes it anew in its turn). Each has its own progress line and
// summary, named by its file; the first that fails ends the run unless --keep-going, and a
// Cancel (Ctrl-C) always does.
int ImportCommand::ImportEach() {
  int status = kExitSuccess;
  bool made = false;
  for (const std::string& listing : listings_) {
    listing_ = listing;
    shown_ = listing;
    // A listing from a pipe is read from a private copy: the filters open their listing by name.
    TemporaryFile spooled;
    if (listing == kStandardStream) {
      if (!SpoolStandardInput(spooled)) {
        status = kExitFailed;
        break;
      }
      listing_ = spooled.path();
    }
    bool wrote = false;
    bool cancelled = false;
    const int one = ImportOne(append_ || made, listings_.size() > 1, &wrote, &cancelled);
    made = made || wrote;
    if (one == kExitSuccess) continue;
    status = one;
    if (cancelled || Interrupted() || !keepGoing_) break;
  }
  return status;
}

int ImportCommand::ImportOne(bool append, bool named, bool* wrote, bool* cancelled) {
  if (!LoadVersionOneFilter()) return kExitFailed;
  if (!ListingIsAFile()) return kExitFailed;
  std::strcpy(g_indexPath, listing_.c_str());
  std::strcpy(g_importCatalogPath, catalog_.c_str());
  CliImportObserver observer(onBad_ == "abort" ? FALSE : TRUE);
  if (!observer.Ready()) {
    FreeFilter();
    ReportLine("cannot create the import's progress windows");
    return kExitFailed;
  }

  g_importMode = append ? 1 : 0;
  g_importMakesIndex = !noIndex_;
  g_importRunning = 1;
  const ImportResult result = append ? AppendToCatalog(observer) : ImportToNewCatalog(observer);
  g_importRunning = 0;
  g_importMode = 0;
  FreeFilter();

  return Summarize(result, observer.FilterReportedFault(), named, wrote, cancelled, observer);
}

// The filter, loaded and of the contract's version; false after saying why.
bool ImportCommand::LoadVersionOneFilter() {
  const std::string library = FilterLibrary(filter_);
  if (!LoadFilter(library.c_str())) {
    // A path says whether it names a file; a bare name is looked for in the library folders.
    struct stat libraryStat {};
    const bool isPath = library.find('/') != std::string::npos;
    const bool missing = isPath && stat(library.c_str(), &libraryStat) != 0;
    // Otherwise the loader's own words, or the entry points the library lacks.
    ReportLine(ProgramTextLine(kFilterNotLoaded) +
               (missing ? FileCause(library, errno) : FileCause(library, 0) + ": " + FilterLoadFault()));
    return false;
  }
  // Asked for as the desktop asks before its Open dialog. The batch program uses only the version:
  // a filter made for another version of the contract is refused before it reads anything.
  char filterName[FILTER_NAME_BUFFER] = "";
  char filterPattern[FILTER_PATTERN_BUFFER] = "";
  int32_t filterVersion = 0;
  GetFilterInfo(filterName, &filterVersion, filterPattern);
  if (filterVersion != FILTER_VERSION_1_0) {
    FreeFilter();
    char why[64];
    std::snprintf(why, sizeof why, ": filter version %d.%d, not 1.0", int(uint32_t(filterVersion) >> 16),
                  int(filterVersion & 0xFFFF));
    ReportLine(ProgramTextLine(kFilterNotLoaded) + FileCause(library, 0) + why);
    return false;
  }
  return true;
}

// The listing is a file that exists; false (the filter freed) after saying why.
bool ImportCommand::ListingIsAFile() {
  // The desktop's Open dialog lets only an existing file be chosen. Checking here keeps a missing
  // listing from replacing an existing catalog with an empty one.
  struct stat listingStat {};
  const bool found = stat(listing_.c_str(), &listingStat) == 0;
  if (!found || !S_ISREG(listingStat.st_mode)) {
    const int error = !found ? errno : (S_ISDIR(listingStat.st_mode) ? EISDIR : EINVAL);
    FreeFilter();
    ReportLine(FaultText(kIndexNotOpened, listing_) + FileCause(listing_, error));
    return false;
  }
  return true;
}

// The summary line of one run, and its status: only a run read to its end with every file
// written whole, that found entries, succeeds.
int ImportCommand::Summarize(const ImportResult& result, bool filterFault, bool named, bool* wrote, bool* cancelled,
                             CliImportObserver& observer) {
  const bool opened = result.outcome != ImportOutcome::kCatalogFailed &&
                      result.outcome != ImportOutcome::kIndexFailed &&
                      result.outcome != ImportOutcome::kFilesClash;
  *wrote = opened && !result.oldCatalogKept;
  *cancelled = result.outcome == ImportOutcome::kCancelled;
  // A listing read to its end that held no entry at all is most likely no listing of this kind
  // (a text that is no file list, the wrong filter): said so, and not taken as a success.
  const bool empty = result.outcome == ImportOutcome::kCompleted && !filterFault && result.appended == 0 &&
                     result.rejected == 0;
  // Only a run read to its end with every file written whole, and entries in it, is "Import Completed".
  const bool completed = result.outcome == ImportOutcome::kCompleted && !filterFault && !empty &&
                         result.countWritten && result.directoryListWritten;
  if (opened) {
    observer.Finish(result.appended, completed);
    const unsigned long skipped = result.rejected;
    char summary[160];
    const char* how = completed                                       ? "Import Completed:"
                      : result.outcome == ImportOutcome::kCancelled ? "import cancelled:"
                                                                    : "import stopped:";
    if (result.oldCatalogKept) {
      std::snprintf(summary, sizeof summary, "%s the old catalog was kept", how);
    } else {
      std::snprintf(summary, sizeof summary, "%s %lu records imported, %lu skipped", how,
                    static_cast<unsigned long>(result.appended), skipped);
    }
    if (!(g_globalOptions.quiet && completed))
      ReportLine(named ? shown_ + ": " + summary : std::string(summary));
  }
  if (empty) ReportLine(named ? shown_ + ": no file entries found" : std::string("no file entries found"));
  // A directory list that could not be written is reported and fails the run, though the
  // catalog itself is whole.
  const bool success = result.outcome == ImportOutcome::kCompleted && !filterFault && !empty &&
                       result.countWritten && result.directoryListWritten;
  return success ? kExitSuccess : kExitFailed;
}

}  // namespace

std::unique_ptr<Command> MakeImportCommand() {
  return std::make_unique<ImportCommand>();
}
