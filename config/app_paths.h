// Where the tool keeps its files: beside the executable, never the working directory. Only
// Config.ini (and the backups beside it) moves to the user's own folder, and only where the
// executable's folder cannot take it (a system-wide install) or an installer put the program there.
#pragma once

#include <string>

namespace ccu {

// The running executable's folder, ending in '/'. UTF-8, with '/' between folders on Windows too.
std::string ExecutableDir();
// Full path of the running executable. Throws std::runtime_error when the system does not tell.
std::string ExecutablePath();
// Whether a new file can be made in dir (ending in '/'), tried with a probe file that goes again.
bool FolderTakesNewFiles(const std::string& dir);
// Folder `backups` beside the given Config.ini (backup_store.h).
std::string BackupDirFor(const std::string& configPath);
// dir + "Config.ini"; dir ends in '/'.
std::string ConfigIniPath(const std::string& exeDir);

// The file an installer (the Windows package) puts beside the executable. An installed program's
// folder is the installer's, replaced by an upgrade and removed by an uninstall, even where the
// user may write there (a per-user install): Config.ini and the backups live in the user's folder.
inline constexpr char kInstalledMark[] = "installed.txt";
bool InstalledByPackage(const std::string& exeDir);

struct ConfigIniLocation {
  std::string path;       // the Config.ini to use
  bool besideExecutable;  // false: in the user's folder
};
// Beside the executable while the user can write there and no installer put it there
// (InstalledByPackage): an existing Config.ini that is not
// read-only, or a folder that takes a new file (tried, not guessed from permission bits: Windows
// folder rights and read-only mounts do not show in them). An existing Config.ini the user made
// read-only in a writable folder stays the one used, as before. Otherwise userDir + "Config.ini",
// creating userDir; where that file does not exist yet, it starts as a copy of the one beside the
// executable, if any. Both dirs are UTF-8 and end in '/'.
ConfigIniLocation ChooseConfigIni(const std::string& exeDir, const std::string& userDir);

}  // namespace ccu
