// Byte helpers for tests that build reply streams by hand.
#pragma once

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

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace ccu::test
