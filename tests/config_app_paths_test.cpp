// The executable's folder comes from the running image, not from the working directory.
#include <filesystem>

#include "config/app_paths.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

#ifdef _WIN32
constexpr const char* kProgram = "config_app_paths_test.exe";
#else
constexpr const char* kProgram = "config_app_paths_test";
#endif

TEST(AppPaths, ExecutableDirIsTheImagesFolderWhateverTheWorkingDirectory) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir.find('\\'), std::string::npos) << dir;
  EXPECT_EQ(std::filesystem::path(ExecutablePath()).filename(), kProgram);
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::PathFromUtf8(ExecutablePath())));
  EXPECT_EQ(dir + kProgram, ExecutablePath());

  const auto old = std::filesystem::current_path();
  std::filesystem::current_path("/");
  EXPECT_EQ(ExecutableDir(), dir);
  std::filesystem::current_path(old);
}

TEST(AppPaths, ConfigIniBesideTheExecutable) { EXPECT_EQ(ConfigIniPath("/opt/ccu/"), "/opt/ccu/Config.ini"); }

}  // namespace
}  // namespace ccu::test
