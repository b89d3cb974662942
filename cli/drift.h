// What a unit holds against what its manifest row asks for, as `batch --check` finds and tells it:
// the options by name, the image by chunk number, and the code set, which the unit cannot report
// back, as not checkable.
#pragma once

#include <string>
#include <vector>

#include "cli/option_names.h"
#include "ops/option_block.h"

namespace ccu::cli {

struct OptionDrift {
  const OptionName* option = nullptr;
  int unit = 0;    // the value the unit holds (the delay in minutes)
  int wanted = 0;  // the row's
  bool operator==(const OptionDrift&) const = default;
};

// The row's values the unit does not hold, in block order.
std::vector<OptionDrift> OptionsDrift(const OptionsState& unit, const std::vector<OptionChange>& wanted);

// The value of one option of a block, as ccu-cli names it (the delay in minutes).
int OptionValue(const OptionsState& state, int flag);

// One line each: "CheckBoxBuzzer: unit 0, manifest 1", "image differs: chunks 17, 40", the codes
// not checked.
std::vector<std::string> DriftLines(const std::vector<OptionDrift>& options, const std::vector<int>& chunks,
                                    bool codesUnchecked);

}  // namespace ccu::cli
