#include "link/win32/win32_failure.h"

#include <utility>

namespace ccu {

namespace {

// The Win32 codes by number: this file is built where windows.h is not.
constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kBadNetPath = 53;
constexpr unsigned long kInvalidName = 123;
constexpr unsigned long kNoSuchDevice = 433;
constexpr unsigned long kDeviceNotConnected = 1167;

}  // namespace

PortFailureKind Win32PortFailureKind(unsigned long code) {
  switch (code) {
    case 0: return PortFailureKind::None;
    case kFileNotFound:
    case kPathNotFound:
    case kBadNetPath:
    case kInvalidName:
    case kNoSuchDevice:
    case kDeviceNotConnected: return PortFailureKind::NotFound;
    case kAccessDenied:
    case kSharingViolation: return PortFailureKind::Busy;
    default: return PortFailureKind::Other;
  }
}

PortFailure Win32PortFailure(unsigned long code, std::string systemText, std::string where) {
  PortFailure failure{Win32PortFailureKind(code), static_cast<long>(code), std::move(systemText), std::move(where)};
  // An open that failed with no code set is still a failure.
  if (failure.kind == PortFailureKind::None) failure.kind = PortFailureKind::Other;
  return failure;
}

}  // namespace ccu
