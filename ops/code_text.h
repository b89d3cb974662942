// Code texts: projector commands typed as hexadecimal bytes. A byte is two digits written together,
// or one digit followed by a space; spaces are skipped wherever a byte may begin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ccu {

inline constexpr std::size_t kMaxCodeBytes = 496;  // a code frame of n + 4 bytes must fit a 500-byte slot

inline constexpr std::uint8_t kParseOk = 0;
inline constexpr std::uint8_t kParseError = 255;

// '0'-'9' -> 0-9, 'A'-'F' and 'a'-'f' -> 10-15, anything else 255.
std::uint8_t HexDigitValue(std::uint8_t c);

// Parses text into bytes (appended to an emptied bytes). kParseOk when the whole text was read,
// kParseError at the first error; bytes then hold what was read before it.
std::uint8_t ParseCodeText(std::string_view text, std::vector<std::uint8_t>& bytes);

// Bytes back to the canonical text, two uppercase digits a byte, separated by one space.
std::string FormatCodeText(const std::vector<std::uint8_t>& bytes);

// Link frame codes, from the text with the spaces and tabs around it left out:
// "奇校验" 0, "偶校验" 1, any other text 2.
std::uint8_t ParityCode(const std::string& parityText);
// "4800" 0 ... "115200" 6, any other text 0.
std::uint8_t BaudCode(const std::string& baudText);

}  // namespace ccu
