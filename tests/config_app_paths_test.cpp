// The executable's folder comes from the running image, not from the working directory.
#include <unistd.h>

#include <filesystem>

#include "config/app_paths.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

TEST(AppPaths, ExecutableDirIsTheImagesFolderWhateverTheWorkingDirectory) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(std::filesystem::path(ExecutablePath()).filename(), "config_app_paths_test");
  EXPECT_TRUE(std::filesystem::is_regular_file(ExecutablePath()));
  EXPECT_EQ(dir + "config_app_paths_test", ExecutablePath());

  const auto old = std::filesystem::current_path();
  std::filesystem::current_path("/");
  EXPECT_EQ(ExecutableDir(), dir);
  std::filesystem::current_path(old);
}

TEST(AppPaths, ConfigIniBesideTheExecutable) { EXPECT_EQ(ConfigIniPath("/opt/ccu/"), "/opt/ccu/Config.ini"); }

}  // namespace
}  // namespace ccu::test
