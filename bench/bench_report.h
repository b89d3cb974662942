// What every benchmark program prints for bench/run.sh: one line per figure,
//   RESULT <tab> name <tab> value <tab> unit <tab> target <tab> note
// target is an upper bound in the same unit, or "-" for a figure that is shown for context only.
// Every value is a median of several runs; a comparison is always made inside one run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ccu::bench {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

inline void Report(const std::string& name, double value, const std::string& unit, double target,
                   const std::string& note = "") {
  std::printf("RESULT\t%s\t%.6g\t%s\t%.6g\t%s\n", name.c_str(), value, unit.c_str(), target, note.c_str());
  std::fflush(stdout);
}

inline void Info(const std::string& name, double value, const std::string& unit, const std::string& note = "") {
  std::printf("RESULT\t%s\t%.6g\t%s\t-\t%s\n", name.c_str(), value, unit.c_str(), note.c_str());
  std::fflush(stdout);
}

// A figure that could not be measured; run.sh shows it as a failed row.
inline void Failed(const std::string& name, const std::string& why) {
  std::printf("RESULT\t%s\tFAILED\t-\t-\t%s\n", name.c_str(), why.c_str());
  std::fflush(stdout);
}

// Runs from the environment (BENCH_RUNS), so a quick look and a careful run use the same programs.
inline int RunsFromEnv(int fallback) {
  if (const char* s = std::getenv("BENCH_RUNS")) {
    const int n = std::atoi(s);
    if (n > 0) return n;
  }
  return fallback;
}

using Clock = std::chrono::steady_clock;

inline double MillisSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace ccu::bench
