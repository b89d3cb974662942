// Byte helpers for tests that build reply streams by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ccu::test {

using Bytes = std::vector<std::uint8_t>;

// n filler bytes that differ from their neighbours.
inline Bytes Payload(std::size_t n, std::uint8_t seed = 1) {
  Bytes p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 13);
  return p;
}

// A reply frame as the unit sends it, built by hand so that tests do not lean on the link code.
inline Bytes Reply(std::uint8_t command, const Bytes& payload = {}) {
  const std::size_t l = payload.size() + 1;
  Bytes frame(payload.size() + 4);
  frame[0] = 0x7E;
  frame[1] = static_cast<std::uint8_t>(l & 0xFF);
  frame[2] = static_cast<std::uint8_t>(l >> 8);
  frame[3] = command;
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  return frame;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace ccu::test
