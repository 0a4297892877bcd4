// The small deterministic generator the benchmarks draw their data from, so that every run, on
// every machine, writes the same bytes.
#pragma once

struct BenchRandom {
  unsigned long long state;
  unsigned Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return unsigned(state >> 11);
  }
  unsigned Below(unsigned n) { return Next() % n; }
};
