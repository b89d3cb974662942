#include <cerrno>
#include <cstring>

#include "config/platform/system_error.h"

namespace ccu::platform {

long LastSystemErrorCode() { return errno; }

std::string SystemErrorText(long code) { return code == 0 ? std::string() : std::strerror(static_cast<int>(code)); }

FileFailureKind FileFailureKindOfSystemError(long code) { return FileFailureKindOfErrno(static_cast<int>(code)); }

}  // namespace ccu::platform
