// A private folder per test for the configuration tests.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "config/config_ini.h"
#include "config/platform/utf8_path.h"
#include "config/preset_library.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/windows_skip.h"

namespace ccu {
// Readable values in failure messages.
inline void PrintTo(const CodeSet& c, std::ostream* os) {
  *os << "{open \"" << c.open << "\", close \"" << c.close << "\", video \"" << c.video << "\", rgb \""
      << c.rgb << "\", baud \"" << c.baudRate << "\", parity \"" << c.parity << "\"}";
}
inline void PrintTo(const PresetFields& f, std::ostream* os) {
  *os << "{baud \"" << f.baudRate << "\", parity \"" << f.parity << "\", open \"" << f.open << "\", close \""
      << f.close << "\", video \"" << f.video << "\", rgb \"" << f.rgb << "\"}";
}
}  // namespace ccu

namespace ccu::test {

// Names parameterised cases by their `name` field.
struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& p) const {
    return p.param.name;
  }
};

// A private folder per test.
class FolderTest : public ::testing::Test {
 protected:
  // The folder, ending in '/'.
  const std::string& Dir() const { return folder_.Dir(); }
  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Names in the folder, to see that nothing (a temporary file) was left behind.
  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(platform::PathFromUtf8(folder)))
      names.push_back(platform::Utf8FromPath(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

#ifdef _WIN32
  static bool IsRoot() { return false; }
#else
  static bool IsRoot() { return geteuid() == 0; }
#endif

  // Permissions stop root only where the kernel says so; a folder root could write into is shown
  // to the program as the unprivileged user nobody sees it. Runs `body` in a child process, as
  // nobody when run as root, and gives its exit status (kCannotSwitchUser when the switch failed).
  static constexpr int kNobody = 65534;
  static constexpr int kCannotSwitchUser = 77;
  static int RunUnprivileged(const std::function<int()>& body) {
#ifdef _WIN32
    (void)body;
    return kCannotSwitchUser;
#else
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(kCannotSwitchUser);
      int status = 100;
      try {
        status = body();
      } catch (...) {
        status = 101;
      }
      _exit(status);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  }
  // The folder (and the folders above it) open to the unprivileged user.
  void OpenToOthers() const { std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755)); }

 private:
  TempDir folder_{"ccu-config"};
};

}  // namespace ccu::test
