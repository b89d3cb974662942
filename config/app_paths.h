// Where the tool keeps its files: always beside the executable, never the working directory.
#pragma once

#include <string>

namespace ccu {

// The running executable's folder, ending in '/'. UTF-8, with '/' between folders on Windows too.
std::string ExecutableDir();
// Full path of the running executable. Throws std::runtime_error when the system does not tell.
std::string ExecutablePath();
// Folder `backups` beside the given Config.ini (backup_store.h).
std::string BackupDirFor(const std::string& configPath);
// dir + "Config.ini"; dir ends in '/'.
std::string ConfigIniPath(const std::string& exeDir);

}  // namespace ccu
