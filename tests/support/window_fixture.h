// What every test of windows shares: the window system started once per test program (Qt's
// offscreen platform under CTest), the scripted mode with its queues and records cleared before
// each test, and waits that end on a condition, never after a fixed time, each with a deadline
// generous enough for a loaded machine.
#pragma once

#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "tests/support/settle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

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

// Settles the windows (SettleWindows); a test fails when they were still busy at the deadline.
inline void Settle() {
  if (!SettleWindows()) ADD_FAILURE() << "the windows were still busy after the deadline";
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
