/*
 * The constructor sends the stop signals to one handler, which records the number and writes a
 * byte to a non-blocking pipe, so that an event loop watching the read end wakes. The destructor
 * puts the former handlers back.
 */
#include "cli/stop_signals.h"

#include <csignal>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ccu::cli {

namespace {

volatile std::sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int sig) {
  g_signal = sig;
  // A second signal of the same number meets the default action, which ends the process.
  std::signal(sig, SIG_DFL);
#ifndef _WIN32
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
  }
#endif
}

}  // namespace

StopSignals::StopSignals() {
  g_signal = 0;
#ifndef _WIN32
  // Made once and kept, so a later object uses the same descriptors.
  if (g_pipe[0] < 0 && ::pipe(g_pipe) == 0) {
    for (const int fd : g_pipe) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
#endif
  int_ = std::signal(SIGINT, OnStopSignal);
  term_ = std::signal(SIGTERM, OnStopSignal);
#ifdef SIGHUP
  hup_ = std::signal(SIGHUP, OnStopSignal);
#endif
}

StopSignals::~StopSignals() {
  std::signal(SIGINT, int_);
  std::signal(SIGTERM, term_);
#ifdef SIGHUP
  std::signal(SIGHUP, hup_);
#endif
}

int StopSignal() { return static_cast<int>(g_signal); }

int StopSignalDescriptor() { return g_pipe[0]; }

const char* StopSignalName() {
#ifdef SIGHUP
  if (g_signal == SIGHUP) return "SIGHUP";
#endif
  return g_signal == SIGINT ? "SIGINT" : "SIGTERM";
}

}  // namespace ccu::cli
