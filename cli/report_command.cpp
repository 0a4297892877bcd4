// `report`: the search's hits copied into the results buffer as the desktop search leaves them,
// the chosen ones marked, and a report script run over them by the desktop's interpreter. Each
// --out answers one Save dialog; the clipboard device's text goes to standard output.
#include "catalog/catalog.h"
#include "catalog/catalog_layout.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/spool.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "report/report.h"
#include "program/program_state.h"
#include "resources/ids.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr UINT kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 50;

// Fills the results buffer from slot 0, as the desktop search fills it with the hits it lists;
// the hits past what it holds are kept by their record numbers, for a report asked for more.
class ResultsCollector : public HitSink {
 public:
  void OnStart() override { capacity_ = ResultsCapacity(); }
  bool OnHit(int scanSlot, long recordIndex, const BYTE*) override {
    if (count() < capacity_) CopyHitRecord(scanSlot, int(count()));
    recordNumbers_.push_back(recordIndex);
    return true;
  }
  long count() const { return long(recordNumbers_.size()); }
  bool overflowed() const { return count() > capacity_; }
  const std::vector<long>& recordNumbers() const { return recordNumbers_; }

 private:
  int capacity_ = 0;
  std::vector<long> recordNumbers_;  // of every hit handed over
};

// The marked hits of a report over more hits than the results list holds: read again from the
// catalog by record number, one record at a time, so that memory stays small whatever the count.
// A record that cannot be read again (the catalog cut meanwhile) gives empty fields and is said
// once the run is over.
class CatalogRecords : public ReportRecords {
 public:
  bool Open(const std::string& path, std::vector<long> recordNumbers) {
    headerLength_ = CatalogHeaderLength();
    layout_ = ScanLayout();
    numbers_ = std::move(recordNumbers);
    record_.resize(layout_.recordLength);
    file_ = OpenFile(path.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    return file_ != HFILE_ERROR && layout_.recordLength != 0;
  }
  ~CatalogRecords() override {
    if (file_ != HFILE_ERROR) CloseFile(file_);
  }
  long Count() const override { return long(numbers_.size()); }
  bool Field(long position, int field, char* value) const override {
    value[0] = '\0';
    if (position < 0 || position >= Count()) return false;
    if (position != cached_ && !Load(position)) return false;
    CopyRecordField(record_.data(), layout_, field, value);
    return true;
  }
  // The first record that could not be read again, -1 when all could.
  long unreadRecord() const { return unread_; }

 private:
  bool Load(long position) const {
    cached_ = -1;
    const long length = long(record_.size());
    const long offset = headerLength_ + numbers_[size_t(position)] * length;
    if (ReadCatalogBytesAt(file_, record_.data(), length, offset) != length) {
      if (unread_ < 0) unread_ = numbers_[size_t(position)];
      return false;
    }
    cached_ = position;
    return true;
  }

  HFILE file_ = HFILE_ERROR;
  long headerLength_ = 0;
  RecordLayout layout_{};
  std::vector<long> numbers_;
  mutable std::vector<BYTE> record_;
  mutable long cached_ = -1;
  mutable long unread_ = -1;
};

// Ctrl-C during a report presses the script dialog's Cancel button. The dialog runs its script
// inside its own command handling, so a timer of ours, run by the interpreter's message pump
// after each written template, is where the key is noticed.
HWND g_scriptDialog = nullptr;
bool g_cancelSent = false;

LRESULT OnWatchTimer() {
  if (StopWorkIfInterrupted() && !g_cancelSent && g_scriptDialog != nullptr && IsWindow(g_scriptDialog)) {
    g_cancelSent = true;
    SendMessage(g_scriptDialog, WM_COMMAND, ProgressIds::kCmdCancel, 0);
  }
  return 0;
}

LRESULT WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      return OnWatchTimer();
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

HWND CreateInterruptWatch() {
  WNDCLASS watchClass{};
  watchClass.lpfnWndProc = WatchWindowProc;
  watchClass.lpszClassName = "CliInterruptWatch";
  RegisterClass(&watchClass);
  HWND watch = CreateWindow("CliInterruptWatch", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
  if (watch != nullptr) SetTimer(watch, kWatchTimer, kWatchPeriodMs);
  RunWhenDialogShows("SCRIPT", [](HWND dialog) { g_scriptDialog = dialog; });
  return watch;
}

// One position of a mark list: digits only, and small enough to hold.
bool ParseMarkPosition(const std::string& text, long* position) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  *position = std::strtol(text.c_str(), nullptr, 10);
  return errno != ERANGE;
}

using MarkRange = std::pair<long, long>;  // first and last position, both marked

// Positions and ranges such as 0,3,5-9, as ranges; what they mark is known only once the hits are.
// Returns false when the text is not such a list.
bool ParseMarkList(const std::string& text, std::vector<MarkRange>* marks) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    const size_t dash = item.find('-');
    long first = 0, last = 0;
    if (!ParseMarkPosition(item.substr(0, dash), &first)) return false;
    if (dash == std::string::npos) {
      last = first;
    } else if (!ParseMarkPosition(item.substr(dash + 1), &last) || last < first) {
      return false;
    }
    marks->emplace_back(first, last);
    at = end + 1;
  }
  return true;
}

// The positions the ranges mark among `count` hits, ascending, each once; the first position
// marked that is no hit in *missing (-1 when there is none).
std::vector<long> MarkedPositions(const std::vector<MarkRange>& ranges, long count, long* missing) {
  *missing = -1;
  std::vector<MarkRange> sorted = ranges;
  std::sort(sorted.begin(), sorted.end());
  std::vector<long> positions;
  long next = 0;  // the first position not marked yet
  for (const auto& [first, last] : sorted) {
    if (last >= count) {
      const long firstMissing = std::max(first, count);
      if (*missing < 0 || firstMissing < *missing) *missing = firstMissing;
    }
    for (long i = std::max(first, next); i <= last && i < count; ++i) positions.push_back(i);
    next = std::max(next, last + 1);
  }
  return positions;
}

bool ParseRunStart(const std::string& text, std::time_t* when) {
  std::tm parts{};
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
  if (end == nullptr || *end != '\0') return false;
  parts.tm_isdst = -1;
  *when = std::mktime(&parts);
  return *when != std::time_t(-1);
}

// The batch program's side of a script run: each `device ask` takes the next --out answer (none
// left: no file, as a cancelled dialog), and the text of a clipboard report is kept for standard
// output (the last one, as the clipboard keeps it).
class CliReportObserver : public ReportObserver {
 public:
  void Answer(const std::string& path) { answers_.push_back(path); }
  const std::string& clipboardText() const { return clipboardText_; }

  void AskOutputFile(const char*, char* path) override {
    path[0] = '\0';
    if (next_ >= answers_.size()) return;
    CopyCut(answers_[next_++], path, kPathSize);
  }
  BOOL TakeClipboardText(HWND, HGLOBAL block) override {
    const char* text = static_cast<const char*>(GlobalLock(block));
    if (text == nullptr) return FALSE;
    const DWORD size = GlobalSize(block);
    size_t length = 0;
    while (length < size && text[length] != '\0') ++length;
    clipboardText_.assign(text, length);
    GlobalUnlock(block);
    return FALSE;
  }

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
  std::string clipboardText_;
};

class ReportCommand : public Command {
 public:
  const char* Name() const override { return "report"; }
  const char* Description() const override {
    return "Search a catalog, mark hits and run a report script over them";
  }
  void Define(CLI::App& app) override {
    app.add_option("SCRIPT", script_, "The report script (-: standard input)")->required();
    app.add_option("CATALOG", catalog_, "The catalog file (.dbf)")->required();
    DefineSearchOptions(app, options_,
                        "Report on at most N hits (default: 500, what the desktop's results list holds; "
                        "0: every hit)");
    app.add_option("--mark", mark_, "Hits to mark: all (default) or a list such as 0,3,5-9");
    app.add_option("--out", outputs_, "Answer for one 'device ask' (repeat for each; -: standard output)")
        ->allow_extra_args(false);
    app.add_option("--time", time_, "Run start time shown by rdate, YYYY-MM-DDTHH:MM:SS");
  }
  int Execute() override;

 private:
  // The steps of Execute, in order. Those that return a status stop the run with it unless it is
  // kExitSuccess.
  int CheckArguments();
  int SearchHits(ResultsCollector& results, SearchOutcome* outcome);
  int MarkHits(const ResultsCollector& results);
  int PrepareFiles(std::vector<std::unique_ptr<TemporaryFile>>* toStandardOutput);
  void RunWatched();
  // False when standard output could not be written (said so already).
  bool DeliverOutputs(const std::vector<std::unique_ptr<TemporaryFile>>& toStandardOutput);
  void ReportResult();

  std::string script_;
  std::string catalog_;
  SearchOptions options_;
  std::string mark_ = "all";
  std::vector<std::string> outputs_;
  std::string time_;
  std::time_t runStart_ = 0;
  bool markAll_ = true;
  std::vector<MarkRange> marks_;
  std::unique_ptr<CatalogRecords> records_;  // set when the hits are more than the results list holds
  TemporaryFile spooledScript_;
  CliReportObserver observer_;
};

int ReportCommand::Execute() {
  int status = CheckArguments();
  if (status != kExitSuccess) return status;
  ResultsCollector results;
  SearchOutcome outcome;
  status = SearchHits(results, &outcome);
  if (status == kExitSuccess) status = MarkHits(results);
  if (status != kExitSuccess) return status;
  std::vector<std::unique_ptr<TemporaryFile>> toStandardOutput;
  status = PrepareFiles(&toStandardOutput);
  if (status != kExitSuccess) return status;
  RunWatched();
  if (!DeliverOutputs(toStandardOutput)) return kCannotWriteFile;
  ReportResult();
  if (outcome.found > results.count()) ReportHitLimit(results.count(), outcome.found, "reported");
  if (records_ != nullptr && records_->unreadRecord() >= 0) {
    ReportLine("record " + std::to_string(records_->unreadRecord() + 1) +
               " could not be read again, its fields were left empty" + FileCause(catalog_, 0) +
               ": the catalog changed during the report");
    return kExitFailed;
  }
  return LastScriptError();
}

int ReportCommand::CheckArguments() {
  if (!time_.empty() && !ParseRunStart(time_, &runStart_)) {
    ReportLine("--time: expected YYYY-MM-DDTHH:MM:SS, got " + time_);
    return kExitUsage;
  }
  markAll_ = mark_ == "all";
  if (!markAll_ && !ParseMarkList(mark_, &marks_)) {
    ReportLine("--mark: expected all or a list such as 0,3,5-9, got " + mark_);
    return kExitUsage;
  }
  const std::string usage = CheckSearchOptions(options_);
  if (!usage.empty()) {
    ReportLine(usage);
    return kExitUsage;
  }
  return kExitSuccess;
}

int ReportCommand::SearchHits(ResultsCollector& results, SearchOutcome* outcome) {
  const long limit = options_.limit >= 0 ? options_.limit : kMaxHits;
  *outcome = RunCatalogSearch(catalog_, options_, limit, results);
  return outcome->status == kExitSuccess ? kExitSuccess : kExitFailed;
}

int ReportCommand::MarkHits(const ResultsCollector& results) {
  g_markedCount = 0;
  SetReportRecords(nullptr);
  if (results.count() == 0) {
    ReportProgramText("No records were marked for output");
    return kExitFailed;
  }
  std::vector<long> positions;
  if (markAll_) {
    positions.resize(size_t(results.count()));
    for (long i = 0; i < results.count(); ++i) positions[size_t(i)] = i;
  } else {
    long missing = -1;
    positions = MarkedPositions(marks_, results.count(), &missing);
    if (missing >= 0) {
      ReportLine("--mark: there is no hit " + std::to_string(missing) + "; the search found " +
                 std::to_string(results.count()));
      return kExitFailed;
    }
  }
  if (positions.empty()) {
    ReportProgramText("No records were marked for output");
    return kExitFailed;
  }
  if (!results.overflowed()) {
    // As on the desktop: the marked entries of the results list.
    for (long position : positions) g_selectionList[g_markedCount++] = WORD(position);
    return kExitSuccess;
  }
  // More hits than the results list holds: the report reads the marked ones from the catalog.
  std::vector<long> numbers;
  numbers.reserve(positions.size());
  for (long position : positions) numbers.push_back(results.recordNumbers()[size_t(position)]);
  records_ = std::make_unique<CatalogRecords>();
  if (!records_->Open(catalog_, std::move(numbers))) {
    ReportLine("the catalog could not be opened again for the report" + FileCause(catalog_, errno));
    return kExitFailed;
  }
  SetReportRecords(records_.get());
  return kExitSuccess;
}

int ReportCommand::PrepareFiles(std::vector<std::unique_ptr<TemporaryFile>>* toStandardOutput) {
  // The catalog of the hits is the current one, as on the desktop: no device may write over it.
  CopyCut(catalog_, g_currentCatalog, int(sizeof g_currentCatalog));
  // "-" as the script is standard input, and as an output standard output, each through a
  // private temporary file (the interpreter reads and writes files by name).
  if (script_ == kStandardStream) {
    if (!SpoolStandardInput(spooledScript_)) return kExitFailed;
    script_ = spooledScript_.path();
  }
  for (const std::string& path : outputs_) {
    if (path != kStandardStream) {
      observer_.Answer(path);
      continue;
    }
    toStandardOutput->push_back(std::make_unique<TemporaryFile>());
    if (!toStandardOutput->back()->Create()) return kExitFailed;
    observer_.Answer(toStandardOutput->back()->path());
  }
  return kExitSuccess;
}

void ReportCommand::RunWatched() {
  SetNextRunStartTime(runStart_);
  const HWND watch = CreateInterruptWatch();
  RunScript(script_.c_str(), nullptr, observer_);
  if (watch != nullptr) {
    KillTimer(watch, kWatchTimer);
    DestroyWindow(watch);
  }
}

bool ReportCommand::DeliverOutputs(const std::vector<std::unique_ptr<TemporaryFile>>& toStandardOutput) {
  for (const auto& file : toStandardOutput) {
    if (!CopyToStandardOutput(file->path())) break;
  }
  // The clipboard's text crosses to Unicode through the code page table on the desktop too, so
  // standard output gets it as UTF-8 (with the bare line feeds the interpreter wrote).
  const std::string& clipboard = observer_.clipboardText();
  if (!clipboard.empty()) {
    const std::string text = Cp437ToUtf8(clipboard);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  // A clipboard report that did not reach standard output is a report that could not be written.
  return !ReportStandardOutputError();
}

void ReportCommand::ReportResult() {
  char result[100];
  FormatScriptResult(result, sizeof result);
  // A message about a file adds the file and the cause, as the import's do.
  const char* file = LastScriptFile();
  if (file[0] != '\0') {
    ReportLine(FaultText(result, file) + FileCause(file, LastScriptFileError()));
  } else if (LastScriptError() != 0 || !g_globalOptions.quiet) {
    ReportProgramText(result);
  }
}

}  // namespace

std::unique_ptr<Command> MakeReportCommand() {
  return std::make_unique<ReportCommand>();
}
