// The progress of a read or download on stderr, as a bar redrawn in place. Drawn only on a
// terminal: a script that captures stderr gets the messages and nothing else.
#pragma once

#include <cstdio>
#include <string>

#include "ops/controller.h"

namespace ccu::cli {

// "[##########..........]  50%": width characters between the brackets.
std::string RenderProgress(int percent, int width);

bool IsTerminal(std::FILE* stream);

class ProgressBar final : public ProgressGauge {
 public:
  static constexpr int kWidth = 40;

  // Draws nothing unless enabled.
  ProgressBar(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  void SetProgress(int percent) override;
  // Ends the bar's line, so the next message starts on a line of its own.
  void Finish();

 private:
  std::FILE* out_;
  bool enabled_;
  int shown_ = -1;
};

}  // namespace ccu::cli
