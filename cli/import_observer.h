// The batch program's side of an import run: the loop's progress drawn as a status line on the
// terminal, its messages as lines on standard error (with the file and the cause), and the record
// prompt answered as --on-bad says. A hidden window owns the filter's own message boxes, so that
// they can be told apart afterwards.
#pragma once

#include "import/import_loop.h"
#include "platform/types.h"

#include <chrono>

class CliImportObserver : public ImportObserver {
 public:
  // skipRefused: the answer to the record prompt (TRUE: leave the record out and go on).
  explicit CliImportObserver(BOOL skipRefused);
  ~CliImportObserver() override;
  CliImportObserver(const CliImportObserver&) = delete;
  CliImportObserver& operator=(const CliImportObserver&) = delete;

  // False when the owner window could not be made.
  bool Ready() const { return owner_ != nullptr; }
  // Whether the filter showed a message box of its own during the run: it reports a fault in its
  // listing that way.
  bool FilterReportedFault() const;
  // Draws the bar once more with the exact count (full when the listing was read to its end) and
  // moves past the status line. Nothing is drawn when standard error is not a terminal.
  void Finish(unsigned long appended, bool readToEnd);

  HWND FilterOwner() override { return owner_; }
  void ListingOpened(long size) override;
  void Progress(long position, DWORD imported, BOOL counted) override;
  void Tell(const char* text, const ImportFault& fault) override;
  BOOL SkipRefusedRecord(const char* prompt, const char* caption) override;

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(unsigned long records);

  HWND owner_ = nullptr;
  BOOL skipRefused_;
  long long range_ = 100;
  long long position_ = 0;
  Clock::time_point started_;
  Clock::time_point lastDrawn_;
  bool drawnOnce_ = false;
};
