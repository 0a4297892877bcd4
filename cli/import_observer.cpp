// The batch program's import observer: percent, records and rate on the terminal's last line, a
// few times a second, and the loop's messages in the "what: file: cause" form.
#include "cli/import_observer.h"

#include "cli/console.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "resources/ids.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kBarCells = 30;

// The loop's message about a file gets the file as named and the cause after the desktop's text
// ("Cannot open input file: INDEX: Permission denied"). A text that names the cause on its second
// line (a write that failed) keeps its first line only, the cause following the path.
std::string MessageLine(const char* text, const ImportFault& fault) {
  const std::string whole(text);
  const std::string shown = fault.causeInText ? whole.substr(0, whole.find('\n')) : whole;
  // A catalog that opened but was refused has no system cause: it is no catalog we can read.
  if (fault.notACatalog) return FaultText(shown, fault.path) + CatalogCause(fault.path);
  return FaultText(shown, fault.path) + FileCause(fault.path, fault.error);
}

}  // namespace

CliImportObserver::CliImportObserver(BOOL skipRefused) : skipRefused_(skipRefused), started_(Clock::now()) {
  owner_ = CreateWindow("static", "", 0, 0, 0, 0, 0, nullptr, ProgressIds::kProgressBar, nullptr, 0);
  ClearRecordedMessageBoxes();
}

CliImportObserver::~CliImportObserver() {
  if (owner_ != nullptr) DestroyWindow(owner_);
}

bool CliImportObserver::FilterReportedFault() const {
  for (const MessageBoxRecord& box : RecordedMessageBoxes()) {
    if (box.owner == owner_) return true;
  }
  return false;
}

void CliImportObserver::ListingOpened(long size) {
  StopWorkIfInterrupted();
  range_ = size;
}

void CliImportObserver::Progress(long position, DWORD imported, BOOL) {
  // Every progress report is a check point of the loop: Ctrl-C takes effect here, just before
  // the loop looks at its running flag.
  StopWorkIfInterrupted();
  position_ = position;
  if (StatusLineWanted() && (!drawnOnce_ || Clock::now() - lastDrawn_ > std::chrono::milliseconds(100)))
    Draw(imported);
}

void CliImportObserver::Tell(const char* text, const ImportFault& fault) {
  if (fault.path[0] == '\0') {
    ReportProgramText(text);
  } else {
    ReportLine(MessageLine(text, fault));
  }
}

BOOL CliImportObserver::SkipRefusedRecord(const char* prompt, const char*) {
  ReportProgramText(prompt);
  return skipRefused_;
}

void CliImportObserver::Finish(unsigned long appended, bool readToEnd) {
  if (!StatusLineWanted()) return;
  if (readToEnd) position_ = range_;
  Draw(appended);
  EndStatusLine();
}

void CliImportObserver::Draw(unsigned long records) {
  const long long range = range_ > 0 ? range_ : 0;
  long long percent = 0;
  int filled = 0;
  if (range > 0) {
    const long long position = position_ < 0 ? 0 : position_;
    percent = position * 100 / range;
    filled = position >= range ? kBarCells : int(position * kBarCells / range);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  const double rate = seconds > 0 ? double(records) / seconds : 0.0;

  std::string line = "[";
  for (int i = 0; i < kBarCells; ++i) line += i < filled ? '#' : '.';
  char figures[128];
  std::snprintf(figures, sizeof figures, "] %3lld %%  %lu records  %.0f records/s", percent, records, rate);
  line += figures;
  DrawStatusLine(line);
  lastDrawn_ = Clock::now();
  drawnOnce_ = true;
}
