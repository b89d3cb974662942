// Who may open a local port, for the hint of a port the user may not open: the device's group and
// mode, and whether the user is in that group (in the group database, and in this login already).
// Nothing is known on Windows, or for a port that cannot be looked at.
#pragma once

#include <string>

namespace ccu {

struct PortAccess {
  bool known = false;            // the device was looked at
  std::string device;            // its path ("/dev/ttyUSB0")
  std::string group;             // its group's name ("dialout"), or the number where it has none
  unsigned mode = 0;             // its permission bits (0660)
  std::string user;              // the user running the tool
  bool userInGroup = false;      // the group database lists the user in it
  bool loginHasGroup = false;    // this process has the group (the user logged in since joining)
};

// portName as the port box gives it ("ttyUSB0", a full path).
PortAccess LookUpPortAccess(const std::string& portName);

}  // namespace ccu
