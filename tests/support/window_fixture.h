// What every test of windows shares: the window system started once per test program (Qt's
// offscreen platform under CTest), the scripted mode with its queues and records cleared before
// each test, and waits that end on a condition, never after a fixed time, each with a deadline
// generous enough for a loaded machine.
#pragma once

#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// How long a wait may take before the test fails instead: far more than any of them needs.
constexpr auto kGenerousDeadline = std::chrono::seconds(30);

// Starts the window system the first time it is called in the test program.
inline void StartWindowSystem() {
  static bool started = false;
  if (started) return;
  started = true;
  static int argc = 1;
  static char name[] = "vantro-tests";
  static char* argv[] = {name, nullptr};
  InitializeWindowSystem(argc, argv);
}

// Pumps until the condition holds; false when the deadline passed first.
inline bool PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PumpWaitingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Lets the windows act on the input given so far: pumps until nothing is queued over two polls
// of the toolkit in a row (a nested modal dialog, such as the search that Go... starts, runs to
// its end in here).
inline void Settle() {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
  for (int quietPolls = 0; quietPolls < 2;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the windows were still busy after the deadline";
      return;
    }
    if (!g_pumpPending.load()) {  // the next poll is not due yet
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    PumpWaitingMessages();
    quietPolls = PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE) ? 0 : quietPolls + 1;
  }
}

// Runs the action from the modal loop once the input given so far has been handled: delayed
// actions run only when nothing is queued, and the second turn lets whatever that input set off
// (an EndDialog, a message it posted) take effect first.
inline void WhenInputHandled(std::function<void()> action) {
  RunAfter(0, [action = std::move(action)] { RunAfter(0, action); });
}

// Base of the fixtures of tests that drive windows: headless (the window model without the
// toolkit), or, with the window system started for the whole program, through the real views.
class ScriptedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableScriptedMode(TRUE);
    ClearScriptedQueues();
    ClearRecordedMessageBoxes();
  }
  void TearDown() override { ClearScriptedQueues(); }
};

class WindowSystemTest : public ScriptedWindowsTest {
 protected:
  static void SetUpTestSuite() { StartWindowSystem(); }
};

}  // namespace testsupport
