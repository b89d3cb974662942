#include "config/app_paths.h"

#include "config/platform/executable_path.h"
#include "config/platform/utf8_path.h"

namespace ccu {

std::string ExecutablePath() { return platform::ExecutablePath(); }

std::string ExecutableDir() {
  std::string dir = ExecutablePath();
  dir.erase(dir.find_last_of('/') + 1);  // '/' separates on every system (platform/executable_path.h)
  if (dir.empty()) dir = "./";
  return dir;
}

std::string BackupDirFor(const std::string& configPath) {
  return platform::JoinPath(platform::Utf8FromPath(platform::PathFromUtf8(configPath).parent_path()), "backups");
}

std::string ConfigIniPath(const std::string& exeDir) { return exeDir + "Config.ini"; }

}  // namespace ccu
