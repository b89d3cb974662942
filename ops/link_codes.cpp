/*
 * Turns the configured parity and baud texts into one-byte codes by searching small fixed tables,
 * with a fallback code for a text that no table holds.
 */
#include "ops/link_codes.h"

#include <array>
#include <string_view>
#include <utility>

#include "config/config_ini.h"

namespace ccu {

std::uint8_t ParityCode(const std::string& parityText) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 2> kCodes{{
      {"奇校验", 0},
      {"偶校验", 1},
  }};
  constexpr std::uint8_t kNone = 2;
  for (const auto& [text, code] : kCodes) {
    if (TrimBlanks(parityText) == text) return code;
  }
  return kNone;
}

std::uint8_t BaudCode(const std::string& baudText) {
  static constexpr std::array<std::string_view, 7> kRates{"4800", "9600", "19200", "38400", "57600", "76800", "115200"};
  // The position in kRates is the code, so reordering the entries changes what is sent: "19200" at
  // index 2 gives 2.
  for (std::size_t i = 0; i < kRates.size(); ++i) {
    if (TrimBlanks(baudText) == kRates[i]) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

}  // namespace ccu
