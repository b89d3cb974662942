#include "cli/console_out.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "config/platform/wide_text_windows.h"
#endif

namespace ccu::cli {

#ifdef _WIN32

namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  const intptr_t os = _get_osfhandle(_fileno(stream));
  if (os == -1) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return nullptr;
  // The batch's table redraws itself with terminal sequences; consoles before Windows 10 refuse
  // the mode and show them as they are.
  if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  return handle;
}

}  // namespace

bool IsConsole(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }

void Print(std::FILE* stream, std::string_view utf8) {
  if (utf8.empty()) return;
  if (HANDLE console = ConsoleOf(stream)) {
    std::fflush(stream);  // whatever went through the stream before comes first
    const std::wstring wide = platform::Widen(utf8);
    std::size_t done = 0;
    while (done < wide.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      DWORD written = 0;
      if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) return;
      done += written;
    }
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

#else

bool IsConsole(std::FILE*) { return false; }

void Print(std::FILE* stream, std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }

#endif

}  // namespace ccu::cli
