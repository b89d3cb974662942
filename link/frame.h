// Wire frames between the tool and the unit: start byte, 16-bit little-endian length L (command
// byte plus payload), command, payload. A frame is L + 3 bytes; no end byte, no escaping.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ccu {

inline constexpr std::uint8_t kRequestStart = 0x75;  // PC to unit
inline constexpr std::uint8_t kReplyStart = 0x7E;    // unit to PC

// start, L = payload + 1 (little-endian), command, payload.
std::vector<std::uint8_t> BuildFrame(std::uint8_t start, std::uint8_t command,
                                     std::span<const std::uint8_t> payload);

inline std::vector<std::uint8_t> BuildRequest(std::uint8_t command, std::span<const std::uint8_t> payload = {}) {
  return BuildFrame(kRequestStart, command, payload);
}
inline std::vector<std::uint8_t> BuildReply(std::uint8_t command, std::span<const std::uint8_t> payload = {}) {
  return BuildFrame(kReplyStart, command, payload);
}

}  // namespace ccu
