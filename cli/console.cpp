// The batch program's terminal: message boxes as lines on standard error, the status line, and
// Ctrl-C as the Cancel button.
#include "cli/console.h"

#include "import/import_loop.h"
#include "platform/codepage.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "search/search_engine.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupts = 0;
int g_promptAnswer = IDOK;
bool g_statusLineShown = false;

void OnInterrupt(int) {
  if (g_interrupts > 0) _exit(130);  // the second Ctrl-C ends the program at once
  g_interrupts = 1;
}

int AnswerMessageBox(const MessageBoxRecord& box) {
  ReportProgramText(box.text);
  return (box.flags & 0x0F) == MB_OKCANCEL ? g_promptAnswer : IDOK;
}

}  // namespace

void StartConsole() {
  EnableScriptedMode(TRUE);
  SetMessageBoxResponder(AnswerMessageBox);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void SetPromptAnswer(int answer) {
  g_promptAnswer = answer;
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
  // Each line of the message is decoded on its own, so the line breaks never pass through the
  // code page table; runs of them become one space.
  std::string line;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start) {
      if (!line.empty()) line += ' ';
      line += Cp437ToUtf8(bytes.substr(start, end - start));
    }
    start = end + 1;
  }
  ReportLine(line);
}

bool StatusLineWanted() {
  return isatty(STDERR_FILENO) != 0;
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
