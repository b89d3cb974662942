// The 38400 8N1 line between the tool and the unit, as the simulated unit keeps its time.
#pragma once

#include <chrono>

namespace ccu::sim {

// One byte on a 38400 8N1 line: start bit, 8 data bits, stop bit.
inline constexpr std::chrono::nanoseconds kByteTime{10 * 1'000'000'000LL / 38400};  // ~260 us
// A partial request is forgotten after this much silence (the tool never pauses inside a frame).
inline constexpr std::chrono::milliseconds kPartialRequestTimeout{500};

}  // namespace ccu::sim
