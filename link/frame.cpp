#include "frame.h"

#include <stdexcept>

namespace ccu {

std::vector<std::uint8_t> BuildFrame(std::uint8_t start, std::uint8_t command,
                                     std::span<const std::uint8_t> payload) {
  // L counts the command byte too and has 16 bits on the wire.
  if (payload.size() > 0xFFFE) throw std::length_error("frame payload longer than 65534 bytes");
  const auto length = static_cast<std::uint16_t>(payload.size() + 1);
  std::vector<std::uint8_t> frame;
  frame.reserve(payload.size() + 4);
  frame.push_back(start);
  frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(length >> 8));
  frame.push_back(command);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

}  // namespace ccu
