// The code and words of the last failed system call: errno on POSIX, GetLastError on Windows.
#pragma once

#include <string>

#include "config/file_failure.h"

namespace ccu::platform {

long LastSystemErrorCode();
// The system's words for a code of LastSystemErrorCode, UTF-8; empty for 0.
std::string SystemErrorText(long code);
// The same in English whatever the system's language, for an English box; "error <code>" where
// the system has no English words for it.
std::string EnglishSystemErrorText(long code);
FileFailureKind FileFailureKindOfSystemError(long code);

}  // namespace ccu::platform
