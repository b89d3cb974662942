// The main window over the real port, receiver and queue on a fake device, in a temporary
// executable folder; fakes for the file dialogs and a sink that counts boxes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/confirmer.h"
#include "app/file_chooser.h"
#include "app/form1.h"
#include "ops/notice.h"
#include "ops/session.h"
#include "support/fake_confirmer.h"
#include "support/fake_serial_device.h"
#include "support/file_bytes.h"
#include "support/frame_bytes.h"
#include "support/recorders.h"
#include "support/recording_notice_sink.h"
#include "support/temp_dir.h"

namespace ccu::test {

using Bytes = std::vector<std::uint8_t>;

class FakeFileChooser : public FileChooser {
 public:
  std::optional<std::string> openAnswer;  // nothing: the user cancels
  std::optional<std::string> saveAnswer;
  std::vector<std::string> openFilters, openDirs, saveFilters;

  std::optional<std::string> ChooseOpenFile(const std::string& filter, const std::string& dir) override {
    openFilters.push_back(filter);
    openDirs.push_back(dir);
    return openAnswer;
  }
  std::optional<std::string> ChooseSaveFile(const std::string& filter) override {
    saveFilters.push_back(filter);
    return saveAnswer;
  }
};


// The menu bar stands above the laid-out client area: the window is this much higher.
inline int MenuBarHeight(const QWidget& form) {
  const auto* bar = form.findChild<QMenuBar*>("MainMenu1");
  return bar ? bar->sizeHint().height() : 0;
}

inline QMessageBox* ActiveBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// Runs an event loop, calling step every millisecond, until step returns true. A guard ends the
// loop after limitMs and closes whatever modal window is open; the result is false then.
inline bool RunUntil(const std::function<bool()>& step, int limitMs = 20000) {
  QEventLoop loop;
  bool done = false;
  bool timedOut = false;
  QTimer driver;
  driver.setInterval(1);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (done || timedOut) return;
    if (step()) {
      done = true;
      loop.quit();
    }
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    // Unwind nested boxes so that the loop can end.
    while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    loop.quit();
  });
  driver.start();
  guard.start(limitMs);
  loop.exec();
  // A guard that fired inside a nested box leaves the outer loop still to end.
  return done && !timedOut;
}

class FormTest : public ::testing::Test {
 protected:
  // Deliveries are reported from the event loop, as the Qt device reports its bytes; reports still
  // queued when the test ends go with the context object, before the device and the session.
  FormTest() {
    device.reportsArrivals = true;
    device.post = [this](std::function<void()> notify) {
      QMetaObject::invokeMethod(&reportContext, std::move(notify), Qt::QueuedConnection);
    };
  }

  TempDir exe;
  FakeSerialDevice device;
  Session session{device, ConfigIni::Beside(exe.Dir())};
  QObject reportContext;
  SerialPort& port{session.Port()};
  FrameReceiver& receiver{session.Receiver()};
  SendQueue& queue{session.Queue()};
  RecordingNoticeSink boxes;  // no real boxes unless a test asks for them
  FakeFileChooser files;
  std::unique_ptr<TForm1> form;

  TForm1& Make(TForm1::PortLister ports = [] { return std::vector<std::string>{}; }) {
    form = std::make_unique<TForm1>(exe.Dir(), session, std::move(ports));
    form->SetNoticeSink(&boxes);
    form->SetFileChooser(&files);
    return *form;
  }

  template <class W>
  W* Find(const char* name) const {
    W* widget = form->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  std::filesystem::path ConfigFile() const { return exe.path() / "Config.ini"; }
  std::string ConfigBytes() const { return ReadFileBytes(ConfigFile()); }

  // Four code texts that parse, so that "传送" starts a transfer.
  void TypeValidCodes() {
    for (const char* name : {"OpenEdit", "CloseEdit", "VideoEdit", "RgbEdit"}) {
      if (auto* edit = Find<QLineEdit>(name)) edit->setText("A0 01");
    }
  }

  void OpenPort() {
    port.OpenClose("COM1");
    ASSERT_FALSE(port.Closed);
  }
};

}  // namespace ccu::test
