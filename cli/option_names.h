// The names ccu-cli gives the unit's fifteen option values: the options dialog's control names,
// in the order of the option block. The dialog's captions are taken as well.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ops/option_block.h"

namespace ccu::cli {

struct OptionName {
  const char* name;     // control of the options dialog
  const char* caption;  // its caption
  int flag;             // OptionFlag, or -1 for the delay
};

inline constexpr int kDelay = -1;

inline constexpr std::array<OptionName, kOptionBlockSize> kOptionNames{{
    {"CloseSysDlyTime", "投影机关机延时", kDelay},
    {"CheckBoxScreenAutoDown", "系统开启时降幕", FlagScreenAutoDown},
    {"CheckBoxPrjAutoOpen", "投影机自动开机", FlagPrjAutoOpen},
    {"CheckBoxPrjAutoClose", "投影机自动关机", FlagPrjAutoClose},
    {"CheckBoxComputerAutoOpen", "电脑自动开机", FlagComputerAutoOpen},
    {"CheckBoxComputerAutoClose", "电脑自动关机", FlagComputerAutoClose},
    {"CheckBoxPrjAutoSwitch", "投影机自动切换", FlagPrjAutoSwitch},
    {"CheckBoxScreenWithPrjOpen", "幕布联动投影机开", FlagScreenWithPrjOpen},
    {"CheckBoxScreenWithPrjClose", "幕布联动投影机关", FlagScreenWithPrjClose},
    {"StoreVolume", "开启音量记忆", FlagStoreVolume},
    {"CheckBoxBuzzer", "开启蜂鸣器", FlagBuzzer},
    {"CheckBoxIoCheck", "开启IO检测关机", FlagIoCheckClose},
    {"CheckBox1", "开启IO检测开机", FlagIoCheckOpen},
    {"CheckBox2", "投影机关发2次232代码", FlagPrjClose232Twice},
    {"CheckBox3", "投影机关发2次红外代码", FlagPrjCloseIrTwice},
}};

// One NAME=VALUE of the command line: the delay in minutes (1 to 9) or a flag (0 or 1).
struct OptionChange {
  int flag = kDelay;
  int value = 0;
  bool operator==(const OptionChange&) const = default;
};

// Nothing when the name is none of the table's (letter case does not count) or the value does not
// fit it.
std::optional<OptionChange> ParseOptionChange(std::string_view pair);

// What is wrong with a NAME=VALUE, for a message that helps mend it.
struct OptionPairCheck {
  std::optional<OptionChange> change;  // the pair is good
  const OptionName* option = nullptr;  // the name is known (by name or caption), the value is not
  std::string nearest;                 // the name is unknown: the known one it was likely meant as
};
OptionPairCheck CheckOptionPair(std::string_view pair);
// The name or caption nearest to name (a typing slip, a missing part, the other case), in the
// script it is written in; empty when none is near.
std::string NearestOptionName(std::string_view name);
void ApplyOptionChange(const OptionChange& change, OptionsState& state);
// "name=value" lines in block order, delay in minutes.
std::string FormatOptions(const OptionsState& state);

}  // namespace ccu::cli
