#include "cli/drift.h"

#include <algorithm>

#include "cli/batch_texts.h"

namespace ccu::cli {

int OptionValue(const OptionsState& state, int flag) {
  return flag == kDelay ? state.delayIndex + 1 : (state.flags[static_cast<std::size_t>(flag)] ? 1 : 0);
}

std::vector<OptionDrift> OptionsDrift(const OptionsState& unit, const std::vector<OptionChange>& wanted) {
  std::vector<OptionDrift> drift;
  for (const OptionName& o : kOptionNames) {
    // The last value a row gives a name is the one it writes.
    const auto it = std::find_if(wanted.rbegin(), wanted.rend(), [&](const OptionChange& c) { return c.flag == o.flag; });
    if (it == wanted.rend()) continue;
    const int held = OptionValue(unit, o.flag);
    if (held != it->value) drift.push_back({&o, held, it->value});
  }
  return drift;
}

std::vector<std::string> DriftLines(const std::vector<OptionDrift>& options, const std::vector<int>& chunks,
                                    bool codesUnchecked) {
  std::vector<std::string> lines;
  for (const OptionDrift& d : options) {
    lines.push_back(Text(BatchText::CheckOption, {.n = d.unit, .m = d.wanted, .name = d.option->name}));
  }
  if (!chunks.empty()) lines.push_back(Text(BatchText::CheckChunks, {.chunks = chunks}));
  if (codesUnchecked) lines.push_back(Text(BatchText::CheckCodesUnchecked));
  return lines;
}

}  // namespace ccu::cli
