// Threads that the work loops start for themselves (the scan's readers, the index's builders, the
// message pump's clock) take none of the signals a user sends to end a run: Ctrl-C, SIGTERM,
// SIGHUP and SIGQUIT always reach the thread that runs the loop. A handler that ends the run at
// once and puts the catalog back as it was then runs while no other thread of ours writes it.
#pragma once

#include <pthread.h>
#include <signal.h>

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
