// A private folder per test and byte-exact file helpers for the configuration tests.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "config/main_settings.h"
#include "config/preset_library.h"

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

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names parameterised cases by their `name` field.
struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& p) const {
    return p.param.name;
  }
};

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ccu-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    dir_ = root_.string() + "/";
  }
  void TearDown() override {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(root_, ec);
  }

  // The folder, ending in '/'.
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + name; }

  // Names in the folder, to see that nothing (a temporary file) was left behind.
  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static bool IsRoot() { return geteuid() == 0; }

  // Permissions stop root only where the kernel says so; a folder root could write into is shown
  // to the program as the unprivileged user nobody sees it. Runs `body` in a child process, as
  // nobody when run as root, and gives its exit status (kCannotSwitchUser when the switch failed).
  static constexpr int kNobody = 65534;
  static constexpr int kCannotSwitchUser = 77;
  static int RunUnprivileged(const std::function<int()>& body) {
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
  }
  // The folder (and the folders above it) open to the unprivileged user.
  void OpenToOthers() const { std::filesystem::permissions(root_, std::filesystem::perms(0755)); }

 private:
  std::filesystem::path root_;
  std::string dir_;
};

}  // namespace ccu::test
