// Where the running program's image is, whatever the working directory or how it was started.
#pragma once

#include <string>

namespace ccu::platform {

// Full path of the running executable in UTF-8, with '/' between folders on every system. Throws
// std::runtime_error when the system does not tell.
std::string ExecutablePath();

}  // namespace ccu::platform
