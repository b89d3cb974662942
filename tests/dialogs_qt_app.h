// The one QApplication of the dialog tests, created before the first test and kept to the end.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <memory>

namespace ccu::test {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "dialogs_tests";
    static char* argv[] = {name, nullptr};
    // Run without a display even when started by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// One modal showing, closed from inside its own event loop the way the close box would.
inline int ShowModalOnce(QDialog& dialog) {
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
  return dialog.exec();
}

}  // namespace ccu::test
