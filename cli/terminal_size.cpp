/*
 * Asks the console or the terminal driver how large the window behind a stream is.
 */
#include "cli/terminal_size.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace ccu::cli {

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
#ifdef _WIN32
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return std::nullopt;
  // The window's edges are inclusive: Top 0 and Bottom 24 make 25 rows.
  return TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
#else
  winsize size{};
  // A terminal that does not know its size may answer with zeros.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
#endif
}

}  // namespace ccu::cli
