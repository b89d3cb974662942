// Why a port could not be opened or was lost: one value from every device (local, network, Win32)
// to every surface (box, ccu-cli lines, batch explanation, JSON). Words for the user are not made
// here; the notice table turns the kind into them, in the chosen language.
#pragma once

#include <cstdint>
#include <string>

namespace ccu {

enum class PortFailureKind : std::uint8_t {
  None,              // the last open succeeded, or the device cannot tell
  NoName,            // the port box was empty
  NotFound,          // no such device or host: an adapter unplugged, a name mistyped
  PermissionDenied,  // the user may not open it
  Busy,              // another program holds it
  Refused,           // a device server refused the connection
  TimedOut,          // a device server did not answer in time
  Dropped,           // the line or connection was lost after it opened
  BadSettings,       // it opened, but refused the line settings (not a serial port, or the far end
                     // would not carry the bytes as they are)
  Other,
};

struct PortFailure {
  PortFailureKind kind = PortFailureKind::None;
  long systemCode = 0;     // errno, GetLastError() or the library's code; 0 when there is none
  std::string systemText;  // the system's own words, UTF-8; may be empty
  std::string where;       // the port or the host it concerns ("ttyUSB0", "10.0.0.5:4001")

  bool Failed() const { return kind != PortFailureKind::None; }
  bool operator==(const PortFailure&) const = default;
};

// Language-independent names, for scripts (ccu-cli --json "reason_kind"): "not_found", ...
inline const char* PortFailureKindId(PortFailureKind kind) {
  switch (kind) {
    case PortFailureKind::None: return "none";
    case PortFailureKind::NoName: return "no_name";
    case PortFailureKind::NotFound: return "not_found";
    case PortFailureKind::PermissionDenied: return "permission_denied";
    case PortFailureKind::Busy: return "busy";
    case PortFailureKind::Refused: return "refused";
    case PortFailureKind::TimedOut: return "timed_out";
    case PortFailureKind::Dropped: return "dropped";
    case PortFailureKind::BadSettings: return "bad_settings";
    case PortFailureKind::Other: return "other";
  }
  return "other";
}

}  // namespace ccu
