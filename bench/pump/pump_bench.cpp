// The search pumps messages after every field it tests, so an empty pump call must cost next to
// nothing. Measured without the window system (the batch program), with it (offscreen), and
// beside QCoreApplication::processEvents called directly, with the ratio printed at the end.
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {

void StartToolkit() {
  static int argc = 1;
  static char name[] = "bench_pump";
  static char* argv[] = {name, nullptr};
  InitializeWindowSystem(argc, argv);
}

void EmptyPumpWithoutWindowSystem(benchmark::State& state) {
  for (auto _ : state) PumpWaitingMessages();
}

void EmptyPumpWithToolkit(benchmark::State& state) {
  StartToolkit();
  for (auto _ : state) PumpWaitingMessages();
}

void ToolkitProcessEvents(benchmark::State& state) {
  StartToolkit();
  for (auto _ : state) QCoreApplication::processEvents();
}

// Registration order is run order: the first runs before the toolkit exists.
BENCHMARK(EmptyPumpWithoutWindowSystem);
BENCHMARK(EmptyPumpWithToolkit);
BENCHMARK(ToolkitProcessEvents);

template <typename F>
double NanosecondsPerCall(F call, int calls) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) call();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  StartToolkit();
  double pump = NanosecondsPerCall([] { PumpWaitingMessages(); }, 20'000'000);
  double toolkit = NanosecondsPerCall([] { QCoreApplication::processEvents(); }, 200'000);
  std::printf("\nempty pump: %.1f ns per call (goal: under 50 ns); processEvents: %.1f ns; ratio 1 : %.0f\n",
              pump, toolkit, toolkit / pump);
  benchmark::Shutdown();
  return 0;
}
