/*
 * Records the latest SIGINT or SIGTERM in g_signal for the run to poll, and puts the previous
 * handlers back on destruction.
 */
#include "cli/stop_signals.h"

#include <csignal>

namespace ccu::cli {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnStopSignal(int sig) {
  g_signal = sig;
  std::signal(sig, SIG_DFL);
}

}  // namespace

StopSignals::StopSignals() {
  g_signal = 0;
  int_ = std::signal(SIGINT, OnStopSignal);
  term_ = std::signal(SIGTERM, OnStopSignal);
}

StopSignals::~StopSignals() {
  std::signal(SIGINT, int_);
  std::signal(SIGTERM, term_);
}

int StopSignal() { return static_cast<int>(g_signal); }

// Meaningful only after a signal: with none it also gives SIGTERM.
const char* StopSignalName() { return g_signal == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace ccu::cli
