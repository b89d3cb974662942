// Test memory images for the simulated unit, the tool's forms of them, and the process's CPU time.
// No Qt.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_ini.h"
#include "ops/mcu_image.h"
#include "sim/sim_unit.h"

namespace ccu::test {

// A memory image without 0x7E and 0x75 anywhere, so that a damaged frame cannot find a start byte
// in the data and the outcome of a fault does not depend on the pattern.
inline sim::Memory CleanPattern(int seed) {
  sim::Memory m{};
  for (std::size_t i = 0; i < m.size(); ++i) {
    m[i] = static_cast<std::uint8_t>((i * 7 + (i >> 7) * 3 + static_cast<std::size_t>(seed) * 11) & 0x3F);
  }
  return m;
}

// A memory image with every byte value, start bytes included.
inline sim::Memory MemoryPattern(int seed) {
  sim::Memory m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 13 + (i >> 7) * 5 + seed);
  return m;
}

inline std::vector<std::uint8_t> ChunkOf(const sim::Memory& m, int index) {
  return std::vector<std::uint8_t>(m.begin() + index * 128, m.begin() + (index + 1) * 128);
}

inline std::string HexOf(const sim::Memory& m, int chunk) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (int k = 0; k < 128; ++k) {
    const std::uint8_t b = m[static_cast<std::size_t>(chunk * 128 + k)];
    s += kDigits[b >> 4];
    s += kDigits[b & 0x0F];
  }
  return s;
}

// The 64 chunks of a memory image.
inline std::vector<ChunkData> ChunksOf(const sim::Memory& m) {
  std::vector<ChunkData> chunks(64);
  for (std::size_t i = 0; i < 64; ++i) std::copy_n(m.begin() + static_cast<long>(i * 128), 128, chunks[i].begin());
  return chunks;
}

// The McuData values (value i for key i) of chunks.
inline std::vector<std::string> ChunkTexts(const std::vector<ChunkData>& chunks) {
  std::vector<std::string> values;
  for (const auto& chunk : chunks) values.push_back(ChunkToText(chunk));
  return values;
}

// The image in section McuData of Config.ini or of a backup file, as a download would check it.
inline StoredImage ImageIn(const std::string& path) { return CheckStoredImage(ConfigIni(path).ReadMcuData(64)); }

inline double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace ccu::test
