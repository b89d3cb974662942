// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped ssh session) while ccu-cli runs: the
// first one asks the run to stop (it stops sending, lets the line go quiet, says what the unit now
// holds and ends with 128 + the signal); a second one ends the program at once.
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
  void (*hup_)(int) = nullptr;
};

// The signal that asked to stop, 0 for none.
int StopSignal();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* StopSignalName();
// A descriptor that becomes readable when a stop signal comes, so that an event loop hears it at
// once; -1 where there is none (Windows: the tick looks at StopSignal()).
int StopSignalDescriptor();

}  // namespace ccu::cli
