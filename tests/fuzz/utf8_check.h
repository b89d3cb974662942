// What the harnesses of names and labels hold their outputs to: well-formed UTF-8, and none of the
// characters that would drive a terminal or reorder a line.
#pragma once

#include <cstdint>
#include <string_view>

namespace ccu::fuzz {

// Calls each(cp) for every code point; false at the first byte that starts no well-formed UTF-8.
template <typename Each>
bool ForEachCodePoint(std::string_view s, Each each) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    each(cp);
    i += n;
  }
  return true;
}

inline bool IsUtf8(std::string_view s) {
  return ForEachCodePoint(s, [](std::uint32_t) {});
}

// Control characters (C0, DEL, C1), bidirectional marks, embeddings, overrides and isolates, and
// the line and paragraph separators.
inline bool IsUnsafeCodePoint(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

inline bool IsSafeText(std::string_view s) {
  bool safe = true;
  const bool utf8 = ForEachCodePoint(s, [&](std::uint32_t cp) { safe = safe && !IsUnsafeCodePoint(cp); });
  return utf8 && safe;
}

}  // namespace ccu::fuzz
