// Code texts: projector commands typed as hexadecimal bytes. A byte is two digits written together,
// or one digit followed by a space; spaces are skipped wherever a byte may begin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ccu {

inline constexpr std::size_t kMaxCodeBytes = 496;  // a code frame of n + 4 bytes must fit a 500-byte slot

enum class ParseResult : std::uint8_t { Ok = 0, Error = 255 };

// '0'-'9' -> 0-9, 'A'-'F' and 'a'-'f' -> 10-15, anything else 255.
std::uint8_t HexDigitValue(std::uint8_t c);

// Parses text into bytes (appended to an emptied bytes). Ok when the whole text was read,
// Error at the first error; bytes then hold what was read before it, and errorAt, when given,
// the offset of the character at fault: one that is no digit, or a lone digit at the end.
ParseResult ParseCodeText(std::string_view text, std::vector<std::uint8_t>& bytes, std::size_t* errorAt = nullptr);

// Bytes back to the canonical text, two uppercase digits a byte, separated by one space.
std::string FormatCodeText(const std::vector<std::uint8_t>& bytes);


}  // namespace ccu
