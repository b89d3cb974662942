#include <windows.h>

#include "config/platform/process.h"

namespace ccu::platform {

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessGone(std::uint32_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such id
  DWORD code = 0;
  // An ended process stays openable while some handle to it is open; its exit code tells.
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

}  // namespace ccu::platform
