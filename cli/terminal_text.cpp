/*
 * Printable takes the text one UTF-8 sequence at a time through Decode, and copies, doubles or
 * escapes it. Columns goes by lead bytes alone, so it needs well-formed text, such as Printable
 * returns.
 */
#include "cli/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace ccu::cli {

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 sequence at s[i], and its length; length 0 for a byte
// that starts none.
std::uint32_t Decode(std::string_view s, std::size_t i, std::size_t& length) {
  const auto c = static_cast<unsigned char>(s[i]);
  length = 0;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) {
    length = 1;
    return c;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text has length 0 too.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (!Continuation(b)) return 0;
    // Six bits from each further byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  length = n;
  return cp;
}

bool Escaped(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char code[16];
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const std::uint32_t cp = Decode(text, i, length);
    if (length == 0) {
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
      out += code;
      // Only the one byte is passed over, so a good character right after it still shows.
      ++i;
      continue;
    }
    // Doubled, so that a backslash in the text is not taken for an escape.
    if (cp == '\\') {
      out += "\\\\";
    } else if (Escaped(cp)) {
      std::snprintf(code, sizeof code, cp < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(cp));
      out += code;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::size_t Columns(std::string_view s) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The sequence's length decides the width: a two-byte letter counts one column, a three-byte
    // one two.
    columns += len >= 3 ? 2 : 1;
    i += len;
  }
  return columns;
}

}  // namespace ccu::cli
