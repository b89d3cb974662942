// The size of the terminal a stream is shown on, for progress that must fit it: a line longer
// than the terminal wraps, and more lines than it has scroll, and either leaves stale lines behind
// a redraw.
#pragma once

#include <cstdio>
#include <optional>

namespace ccu::cli {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// Nothing when the stream is no terminal or the terminal does not say.
std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream);

}  // namespace ccu::cli
