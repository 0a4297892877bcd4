// The batch program's terminal: message boxes as lines on standard error, the status line, and
// Ctrl-C as the Cancel button.
#include "cli/console.h"

#include "catalog/catalog.h"
#include "import/import_loop.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "search/search_engine.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupts = 0;
int g_standardOutputError = 0;
bool g_standardOutputErrorReported = false;
bool g_statusLineShown = false;

// Ctrl-C, and SIGTERM and SIGHUP (a shutdown, a closed terminal) as the same request to stop.
void OnInterrupt(int signal) {
  if (g_interrupts > 0) {
    // The second one ends the program at once. A new file that was to replace an old one (an
    // import over an existing catalog) goes, and the old one stays as it was.
    if (RemovePendingReplacements() > 0) {
      static const char kKept[] = "vantro-cli: ended at once: the old catalog was kept\n";
      [[maybe_unused]] ssize_t put = write(STDERR_FILENO, kKept, sizeof kKept - 1);
    }
    // An append under way is undone, so that appending the listing again adds each record once.
    if (RestoreAtOnce()) {
      static const char kUndone[] = "vantro-cli: ended at once: the append was undone, the catalog is as it was\n";
      [[maybe_unused]] ssize_t put = write(STDERR_FILENO, kUndone, sizeof kUndone - 1);
    }
    _exit(128 + signal);
  }
  g_interrupts = signal;
}

int AnswerMessageBox(const MessageBoxRecord& box) {
  ReportProgramText(box.text);
  return IDOK;
}

}  // namespace

void StartConsole() {
  EnableScriptedMode(TRUE);
  SetMessageBoxResponder(AnswerMessageBox);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  // A file that reaches the file-size limit is a write that fails, reported as such, not a
  // program killed between a block of records and its count.
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string FileCause(std::string_view path, int error) {
  std::string cause = ": ";
  cause += path;
  if (error != 0) {
    cause += ": ";
    // A file's sharing lock held by another open is the one way an open gives EAGAIN: named as
    // what it is, not as "Resource temporarily unavailable".
    cause += error == EAGAIN ? "in use by another program (it holds the file's lock)" : std::strerror(error);
  }
  return cause;
}

void NoteStandardOutputError(int error) {
  if (g_standardOutputError == 0) g_standardOutputError = error != 0 ? error : EIO;
}

std::string CatalogCause(std::string_view path) {
  const int error = CatalogOpenError();
  return FileCause(path, error) + (error == 0 ? ": not a catalog this program can read" : "");
}

bool CheckStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 && g_standardOutputError == 0)
    g_standardOutputError = errno != 0 ? errno : EIO;
  if (std::ferror(stdout) && g_standardOutputError == 0) g_standardOutputError = EIO;
  return g_standardOutputError == 0;
}

bool ReportStandardOutputError() {
  if (CheckStandardOutput()) return false;
  if (!g_standardOutputErrorReported) {
    g_standardOutputErrorReported = true;
    ReportLine(std::string("write error: ") + std::strerror(g_standardOutputError));
  }
  return true;
}

void ReportLine(std::string_view utf8) {
  if (g_statusLineShown) {
    std::fputs("\r\x1b[K", stderr);
    g_statusLineShown = false;
  }
  std::fputs("vantro-cli: ", stderr);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ReportProgramText(std::string_view bytes) {
  ReportLine(ProgramTextLine(bytes));
}

std::string ProgramTextLine(std::string_view bytes) {
  // Each line of the message is decoded on its own, so the line breaks never pass through the
  // code page table; runs of them become one space.
  std::string line;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start) {
      if (!line.empty()) line += ' ';
      AppendCp437AsUtf8(line, bytes.substr(start, end - start));
    }
    start = end + 1;
  }
  return line;
}

std::string FaultText(std::string_view bytes, std::string_view path) {
  std::string text(bytes);
  const std::string named = " (" + std::string(path) + ")";
  if (!path.empty()) {
    const size_t at = text.find(named);
    if (at != std::string::npos) text.erase(at, named.size());
  }
  std::string line = ProgramTextLine(text);
  while (!line.empty() && (line.back() == '.' || line.back() == ' ')) line.pop_back();
  return line;
}

bool StatusLineWanted() {
  // Asked once: what standard error is does not change while the program runs.
  static const bool wanted = isatty(STDERR_FILENO) != 0;
  return wanted;
}

void DrawStatusLine(std::string_view utf8) {
  std::fputc('\r', stderr);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fputs("\x1b[K", stderr);
  std::fflush(stderr);
  g_statusLineShown = true;
}

void EndStatusLine() {
  if (!g_statusLineShown) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  g_statusLineShown = false;
}

bool Interrupted() {
  return g_interrupts != 0;
}

bool StopWorkIfInterrupted() {
  if (g_interrupts == 0) return false;
  g_importRunning = 0;
  g_searchRunning = 0;
  return true;
}
