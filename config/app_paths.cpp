#include "config/app_paths.h"

#include <filesystem>

namespace ccu {

// The kernel's link to the running image; it does not depend on how or from where the program was
// started. Throws std::filesystem::filesystem_error when /proc is not mounted.
std::string ExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string ExecutableDir() {
  std::string dir = std::filesystem::path(ExecutablePath()).parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string ConfigIniPath(const std::string& exeDir) { return exeDir + "Config.ini"; }

}  // namespace ccu
