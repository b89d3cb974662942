#include "config/app_paths.h"

#include <filesystem>
#include <system_error>

#include "config/platform/executable_path.h"
#include "config/platform/file_replace.h"
#include "config/platform/process.h"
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

bool FolderTakesNewFiles(const std::string& dir) {
  const std::string probe = dir + ".Config.ini.probe-" + std::to_string(platform::CurrentProcessId());
  if (platform::WriteNewFile(probe, {}, nullptr) != platform::CreateOutcome::Created) return false;
  platform::RemoveFile(probe);
  return true;
}

bool InstalledByPackage(const std::string& exeDir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::PathFromUtf8(exeDir + kInstalledMark), ec);
}

ConfigIniLocation ChooseConfigIni(const std::string& exeDir, const std::string& userDir) {
  const std::string beside = ConfigIniPath(exeDir);
  std::error_code ec;
  const bool exists = std::filesystem::exists(platform::PathFromUtf8(beside), ec);
  const bool installed = InstalledByPackage(exeDir);
  if (!installed && exists && !platform::IsReadOnlyFile(beside)) return {beside, true};
  if (!installed && FolderTakesNewFiles(exeDir)) return {beside, true};
  std::filesystem::create_directories(platform::PathFromUtf8(userDir), ec);
  const std::string own = ConfigIniPath(userDir);
  // The installed file's settings (a caption, a port) are where the user's own file starts; its
  // bytes only, not its read-only mode. Failing that, the start-up writes a new one.
  std::string bytes;
  if (exists && !std::filesystem::exists(platform::PathFromUtf8(own), ec) &&
      platform::ReadRegularFile(beside, bytes) == platform::ReadOutcome::Ok) {
    platform::WriteNewFile(own, bytes, nullptr);
  }
  return {own, false};
}

}  // namespace ccu
