#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "config/platform/executable_path.h"
#include "config/platform/wide_text_windows.h"

namespace ccu::platform {

std::string ExecutablePath() {
  // A path may be longer than MAX_PATH; the buffer grows until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) throw std::runtime_error("GetModuleFileNameW failed");
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  std::replace(buffer.begin(), buffer.end(), L'\\', L'/');
  return Narrow(buffer);
}

}  // namespace ccu::platform
