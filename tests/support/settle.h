// Waiting for the windows to finish what they were given, without a test framework, so that the
// window tests and the screenshot driver settle the same way.
#pragma once

#include "platform/window.h"

#include <chrono>
#include <thread>

namespace testsupport {

// How long a wait may take before the test fails instead: far more than any of them needs.
constexpr auto kGenerousDeadline = std::chrono::seconds(30);

// Lets the windows act on the input given so far: pumps until nothing is queued over two polls
// of the toolkit in a row (a nested modal dialog, such as the search that Go... starts, runs to
// its end in here). False when the windows were still busy at the deadline.
inline bool SettleWindows() {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
  for (int quietPolls = 0; quietPolls < 2;) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_pumpPending.load()) {  // the next poll is not due yet
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    PumpWaitingMessages();
    quietPolls = PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE) ? 0 : quietPolls + 1;
  }
  return true;
}

}  // namespace testsupport
