// A private folder for one test, removed with everything in it when the test ends. Built from the
// standard library alone (no mkdtemp), so it works wherever the tests build.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ccu::test {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "ccu-test") {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random() % 1000000000u));
      std::error_code ec;
      // create_directory says false for a name that exists already: another test's folder.
      if (std::filesystem::create_directory(candidate, ec) && !ec) {
        path_ = candidate;
        dir_ = path_.string() + "/";
        return;
      }
    }
    throw std::runtime_error("no temporary folder under " + base.string());
  }
  ~TempDir() {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the tool takes an executable's folder, ending in '/'.
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + name; }

 private:
  std::filesystem::path path_;
  std::string dir_;
};

}  // namespace ccu::test
