// The unit's command bytes. A reply carries the command of the request it answers.
#pragma once

#include <cstdint>

namespace ccu {

enum Command : std::uint8_t {
  CmdSetCodeClose = 0x04,
  CmdSetCodeOpen = 0x05,
  CmdSetCodeRgb = 0x06,
  CmdSetCodeVideo = 0x07,
  CmdSetPrjLink = 0x08,
  CmdReadOption = 0xE0,
  CmdWriteOption = 0xE1,
  CmdEraseAll = 0xEE,
  CmdWriteMcuData = 0xFB,
  CmdReadMcuData = 0xFD,
};

}  // namespace ccu
