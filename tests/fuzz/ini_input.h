// The input layout of fuzz_ini_file, shared with the seed writer:
//   flags, u8 n + section, u8 n + key, u16 n (little-endian) + value,
//   u8 n + probe section, u8 n + probe key, and the rest is the file.
// Names and values are UTF-8 as the program hands them in. Flag bit 0 replaces the section by one
// of the file's own section names, bit 1 the key by one of its key names (picked by the length byte),
// so that writes also land on existing sections and keys.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace ccu::fuzz {

inline constexpr std::uint8_t kPickSection = 0x01;
inline constexpr std::uint8_t kPickKey = 0x02;

struct IniInput {
  std::uint8_t flags = 0;
  std::string section, key, value, probeSection, probeKey;
  std::string file;

  static IniInput Parse(const std::uint8_t* data, std::size_t size) {
    IniInput in;
    std::size_t pos = 0;
    const auto take = [&](std::size_t n) {
      n = std::min(n, size - pos);
      std::string s(reinterpret_cast<const char*>(data) + pos, n);
      pos += n;
      return s;
    };
    const auto u8 = [&]() -> std::size_t { return pos < size ? data[pos++] : 0; };
    in.flags = static_cast<std::uint8_t>(u8());
    in.section = take(u8());
    in.key = take(u8());
    const std::size_t lo = u8();
    const std::size_t hi = u8();
    in.value = take(lo | (hi << 8));
    in.probeSection = take(u8());
    in.probeKey = take(u8());
    in.file = take(size - pos);
    return in;
  }

  std::string Serialize() const {
    std::string out;
    out += static_cast<char>(flags);
    out += static_cast<char>(section.size());
    out += section;
    out += static_cast<char>(key.size());
    out += key;
    out += static_cast<char>(value.size() & 0xFF);
    out += static_cast<char>(value.size() >> 8);
    out += value;
    out += static_cast<char>(probeSection.size());
    out += probeSection;
    out += static_cast<char>(probeKey.size());
    out += probeKey;
    out += file;
    return out;
  }
};

}  // namespace ccu::fuzz
