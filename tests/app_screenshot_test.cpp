// The program itself: ccu-config --screenshot FILE starts up, saves the main window and exits 0.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(Screenshot, SavesAPngOfTheMainWindow) {
  const char* buildDir = std::getenv("CCU_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const std::filesystem::path program = std::filesystem::path(buildDir) / "ccu-config";
  ASSERT_TRUE(std::filesystem::exists(program));
  std::string dir = (std::filesystem::temp_directory_path() / "ccu-shot-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::filesystem::path png = std::filesystem::path(dir) / "main.png";

  const std::string command = "QT_QPA_PLATFORM=offscreen '" + program.string() + "' --screenshot '" +
                              png.string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.string()), "PNG"));
  EXPECT_EQ(image.size(), QSize(600, 340));
  // The gradient starts blue at the top left.
  const QColor corner = image.pixelColor(4, 4);
  EXPECT_LT(corner.red(), 40);
  EXPECT_GT(corner.blue(), 220);
  std::filesystem::remove_all(dir);
}

}  // namespace
