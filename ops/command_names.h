// The unit's commands by name, for whatever shows traffic to a person.
#pragma once

#include <array>
#include <cstdint>

#include "link/frame.h"

namespace ccu {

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
