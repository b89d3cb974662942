// The codes the link frame (0x08) carries for the projector link's parity and baud rate: the one
// place they are written. The texts are matched without the blanks around them.
#pragma once

#include <cstdint>
#include <string>

namespace ccu {

// "奇校验" 0, "偶校验" 1, any other text 2 (none).
std::uint8_t ParityCode(const std::string& parityText);
// "4800" 0, "9600" 1, "19200" 2, "38400" 3, "57600" 4, "76800" 5, "115200" 6; any other text 0.
std::uint8_t BaudCode(const std::string& baudText);

}  // namespace ccu
