// The unit's command bytes. A reply carries the command of the request it answers.
#pragma once

#include <array>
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

// The commands by name, for whatever shows traffic to a person.
struct CommandInfo {
  std::uint8_t code;
  const char* name;
};

inline constexpr std::array<CommandInfo, 10> kCommandTable{{
    {CmdSetCodeOpen, "CmdSetCodeOpen"},
    {CmdSetCodeClose, "CmdSetCodeClose"},
    {CmdSetCodeVideo, "CmdSetCodeVideo"},
    {CmdSetCodeRgb, "CmdSetCodeRgb"},
    {CmdSetPrjLink, "CmdSetPrjLink"},
    {CmdReadOption, "CmdReadOption"},
    {CmdWriteOption, "CmdWriteOption"},
    {CmdEraseAll, "CmdEraseAll"},
    {CmdReadMcuData, "CmdReadMcuData"},
    {CmdWriteMcuData, "CmdWriteMcuData"},
}};

// nullptr for a byte that is no command of the unit.
constexpr const char* CommandName(std::uint8_t code) {
  for (const CommandInfo& c : kCommandTable) {
    if (c.code == code) return c.name;
  }
  return nullptr;
}

}  // namespace ccu
