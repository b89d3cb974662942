// Which port a name reaches, so that two manifest rows cannot speak to one port under two
// spellings: a local name by the device file it opens (pts/4, /dev/pts/4 and a symbolic link to it
// are one port), a Windows name by its COM number, a network name by its host (letter case aside)
// and port number. Two names with the same identity are the same port.
#pragma once

#include <string>

namespace ccu::cli {

std::string PortIdentity(const std::string& name);

}  // namespace ccu::cli
