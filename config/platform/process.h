// Telling whether another process still runs, for files named after the process that made them.
#pragma once

#include <cstdint>

namespace ccu::platform {

std::uint32_t CurrentProcessId();

// True only when the system says no process of that id exists any more; a process that runs, or
// one that cannot be asked about (another user's), counts as alive.
bool ProcessGone(std::uint32_t pid);

}  // namespace ccu::platform
