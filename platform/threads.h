// Threads that the work loops start for themselves (the scan's readers, the index's builders, the
// message pump's clock) take none of the signals a user sends to end a run: Ctrl-C, SIGTERM,
// SIGHUP and SIGQUIT always reach the thread that runs the loop. A handler that ends the run at
// once and puts the catalog back as it was then runs while no other thread of ours writes it.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Held while threads are made: they start with those signals blocked (a thread takes its mask
// from the thread that makes it), and the making thread gets its own mask back at the end.
class NewThreadsTakeNoStopSignals {
 public:
  NewThreadsTakeNoStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stop, signal);
    pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  }
  ~NewThreadsTakeNoStopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  NewThreadsTakeNoStopSignals(const NewThreadsTakeNoStopSignals&) = delete;
  NewThreadsTakeNoStopSignals& operator=(const NewThreadsTakeNoStopSignals&) = delete;

 private:
  sigset_t previous_;
};

// The cores this process may run on: those of its affinity mask (taskset, a container's or a
// service's CPU set), which may be fewer than the machine has; the machine's count where the mask
// cannot be read. At least 1.
inline unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return unsigned(count);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

// Starts a thread on f and adds it to threads; false, with errno set, when the system gives no
// more (a limit on the user's or the container's processes): the caller then does the work with
// the threads it has, or on its own.
template <class F>
bool TryStartThread(std::vector<std::thread>& threads, F&& f) {
  try {
    threads.emplace_back(std::forward<F>(f));
    return true;
  } catch (const std::system_error& e) {
    errno = e.code().value();
    return false;
  }
}
