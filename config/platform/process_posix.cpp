#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "config/platform/process.h"

namespace ccu::platform {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

bool ProcessGone(std::uint32_t pid) {
  // Signal 0 only checks: EPERM means the process is there but not ours.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace ccu::platform
