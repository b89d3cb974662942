#include "link/port_access.h"

namespace ccu {

// A COM port has no group or mode a user could change; the hint says what to do without them.
PortAccess LookUpPortAccess(const std::string& portName) {
  PortAccess access;
  access.device = portName;
  return access;
}

}  // namespace ccu
