// The unit's 15-byte option record: delay in minutes, then fourteen flags. The byte order is part
// of the wire protocol; it is neither the screen order nor the tab order of the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ccu {

inline constexpr std::size_t kOptionBlockSize = 15;
inline constexpr std::size_t kOptionFlagCount = 14;

// Index of each flag in the block, minus one (block byte 0 is the delay).
enum OptionFlag : std::size_t {
  FlagScreenAutoDown = 0,      // CheckBoxScreenAutoDown
  FlagPrjAutoOpen,             // CheckBoxPrjAutoOpen
  FlagPrjAutoClose,            // CheckBoxPrjAutoClose
  FlagComputerAutoOpen,        // CheckBoxComputerAutoOpen
  FlagComputerAutoClose,       // CheckBoxComputerAutoClose
  FlagPrjAutoSwitch,           // CheckBoxPrjAutoSwitch
  FlagScreenWithPrjOpen,       // CheckBoxScreenWithPrjOpen
  FlagScreenWithPrjClose,      // CheckBoxScreenWithPrjClose
  FlagStoreVolume,             // StoreVolume
  FlagBuzzer,                  // CheckBoxBuzzer
  FlagIoCheckClose,            // CheckBoxIoCheck
  FlagIoCheckOpen,             // CheckBox1
  FlagPrjClose232Twice,        // CheckBox2
  FlagPrjCloseIrTwice,         // CheckBox3
};

// What the dialog shows.
struct OptionsState {
  int delayIndex = 0;  // 0 to 8: "1分钟" to "9分钟"
  std::array<bool, kOptionFlagCount> flags{};  // in OptionFlag order
  bool operator==(const OptionsState&) const = default;
};

// The 4-byte read request and the 19-byte write request.
std::vector<std::uint8_t> BuildReadOptionRequest();
std::vector<std::uint8_t> BuildWriteOptionRequest(const OptionsState& state);

// A 0xE0 reply to the dialog's state: delay 1-9 selects its item, any other selects "2分钟"; a
// flag byte of 1 checks its box, any other unchecks it. Nothing for a reply shorter than 19 bytes.
std::optional<OptionsState> OptionsFromReply(std::span<const std::uint8_t> frame);

}  // namespace ccu
