/*
 * Passes GetLastError codes on to SystemReason for words and to FileFailureKindOfWin32Error for
 * the kind; the code must be fetched before another Win32 call can change it. The casts keep the
 * bits of the code.
 */
#include <windows.h>

#include "config/platform/system_error.h"
#include "config/platform/wide_text_windows.h"

namespace ccu::platform {

long LastSystemErrorCode() { return static_cast<long>(GetLastError()); }

std::string SystemErrorText(long code) { return code == 0 ? std::string() : SystemReason(static_cast<unsigned long>(code)); }

std::string EnglishSystemErrorText(long code) {
  if (code == 0) return {};
  return SystemReason(static_cast<unsigned long>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
}

FileFailureKind FileFailureKindOfSystemError(long code) {
  return FileFailureKindOfWin32Error(static_cast<unsigned long>(code));
}

}  // namespace ccu::platform
