/*
 * Draws a text progress bar that overwrites itself on one line until Finish ends that line.
 */
#include "cli/progress_bar.h"
#include "cli/console_out.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#define CCU_ISATTY _isatty
#define CCU_FILENO _fileno
#else
#include <unistd.h>
#define CCU_ISATTY isatty
#define CCU_FILENO fileno
#endif

namespace ccu::cli {

std::string RenderProgress(int percent, int width) {
  percent = std::clamp(percent, 0, 100);
  // Rounds down, so the bar is full at 100 alone: with width 40, 99 percent fills 39.
  const int filled = percent * width / 100;
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(width - filled), '.');
  bar += "] ";
  const std::string number = std::to_string(percent);
  // The clamp above keeps the number to three digits; a longer one would make this unsigned count
  // wrap.
  bar.append(3 - number.size(), ' ');
  bar += number;
  bar += '%';
  return bar;
}

bool IsTerminal(std::FILE* stream) { return CCU_ISATTY(CCU_FILENO(stream)) != 0; }

void ProgressBar::SetProgress(int percent) {
  percent = std::clamp(percent, 0, 100);
  // shown_ starts at -1, so a first 0 percent is still drawn, while repeats are skipped.
  if (!enabled_ || percent == shown_) return;
  shown_ = percent;
  Print(out_, "\r");
  Print(out_, RenderProgress(percent, kWidth));
  std::fflush(out_);
}

void ProgressBar::Finish() {
  if (!enabled_ || shown_ < 0) return;
  Print(out_, "\n");
  std::fflush(out_);
  shown_ = -1;
}

}  // namespace ccu::cli
