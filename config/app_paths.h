// Where the tool keeps its files: always beside the executable, never the working directory.
#pragma once

#include <string>

namespace ccu {

// The running executable's folder, ending in '/'.
std::string ExecutableDir();
// Full path of the running executable.
std::string ExecutablePath();
// dir + "Config.ini"; dir ends in '/'.
std::string ConfigIniPath(const std::string& exeDir);

}  // namespace ccu
