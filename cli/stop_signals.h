// SIGINT and SIGTERM while ccu-cli runs: the first one asks the run to stop (it stops sending,
// lets the line go quiet, says what the unit now holds and ends with 128 + the signal); a second
// one ends the program at once.
#pragma once

namespace ccu::cli {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void (*int_)(int);
  void (*term_)(int);
};

// The signal that asked to stop, 0 for none.
int StopSignal();
// "SIGINT" or "SIGTERM".
const char* StopSignalName();

}  // namespace ccu::cli
