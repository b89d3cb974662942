// The one QApplication of a Qt test program, created before the first test and kept to the end.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>
#include <string>

namespace ccu::test {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  // name: the program's name for Qt; offscreen: run without a display unless QT_QPA_PLATFORM names
  // one, also when started by hand.
  QtApplicationEnvironment(std::string name, bool offscreen) : name_(std::move(name)), offscreen_(offscreen) {}

  void SetUp() override {
    if (offscreen_ && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  bool offscreen_;
  int argc_ = 1;  // QApplication keeps both for its whole life
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace ccu::test
