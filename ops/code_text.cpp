/*
 * Turns typed hexadecimal text into bytes and back. The parser walks the text once, and each pass
 * of its loop consumes a space, a lone digit with its space, or a pair of digits, with 255
 * standing for "no digit". What the formatter writes parses back to the same bytes.
 */
#include "code_text.h"

#include <array>

#include "config/config_ini.h"

namespace ccu {

std::uint8_t HexDigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 255;
}

ParseResult ParseCodeText(std::string_view text, std::vector<std::uint8_t>& bytes, std::size_t* errorAt) {
  bytes.clear();
  const auto fail = [errorAt](std::size_t at) {
    if (errorAt) *errorAt = at;
    return ParseResult::Error;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::uint8_t high = HexDigitValue(static_cast<std::uint8_t>(text[pos]));
    if (high == 255) return fail(pos);
    // A lone digit is a byte of its own only when a space follows it.
    if (pos + 1 < text.size() && text[pos + 1] == ' ') {
      // "5 A0" gives 05 A0: the digit is the whole value, not the high half of one.
      bytes.push_back(high);
      pos += 2;
      continue;
    }
    const std::uint8_t low = pos + 1 < text.size() ? HexDigitValue(static_cast<std::uint8_t>(text[pos + 1])) : 255;
    // "1G" fails at offset 1, the G; "12 3" fails at offset 3, the lone digit itself.
    if (low == 255) return fail(pos + 1 < text.size() ? pos + 1 : pos);
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    pos += 2;
  }
  return ParseResult::Ok;
}

std::string FormatCodeText(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace ccu
