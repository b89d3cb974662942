// Recording stand-ins for the gauge and the options dialog.
#pragma once

#include <vector>

#include "ops/controller.h"

namespace ccu::test {

struct RecordingGauge : ProgressGauge {
  std::vector<int> values;
  void SetProgress(int percent) override { values.push_back(percent); }
};

struct RecordingOptionsView : OptionsView {
  std::vector<OptionsState> shown;
  void ShowOptions(const OptionsState& state) override { shown.push_back(state); }
};

}  // namespace ccu::test
