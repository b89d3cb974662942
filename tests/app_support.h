// The main window over the real port, receiver and queue on a fake device, in a temporary
// executable folder; fakes for the file dialogs and a sink that counts boxes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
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

#include "app/file_chooser.h"
#include "app/form1.h"
#include "link/frame_receiver.h"
#include "link/notice.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "support/fake_serial_device.h"

namespace ccu {
// Readable notices in failure messages.
inline void PrintTo(const Notice& notice, std::ostream* os) {
  *os << "{\"" << notice.text << "\", \"" << notice.title << "\""
      << (notice.platformError ? ", platform" : "") << "}";
}
}  // namespace ccu

namespace ccu::test {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ccu-app-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // The folder as the window takes it, ending in '/'.
  std::string Dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A reply frame as the unit sends it, built by hand so that it does not lean on the link code.
inline Bytes Reply(std::uint8_t command, const Bytes& payload = {}) {
  const std::size_t l = payload.size() + 1;
  Bytes frame{0x7E, static_cast<std::uint8_t>(l & 0xFF), static_cast<std::uint8_t>(l >> 8), command};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Records every notice and hands it on to inner (the real boxes) when there is one.
class CountingSink : public NoticeSink {
 public:
  explicit CountingSink(NoticeSink* inner = nullptr) : inner_(inner) {}
  std::vector<Notice> shown;
  void Show(const Notice& notice) override {
    shown.push_back(notice);
    if (inner_) inner_->Show(notice);
  }

 private:
  NoticeSink* inner_;
};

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
  TempDir exe;
  FakeSerialDevice device;
  SerialPort port{device};
  FrameReceiver receiver;
  SendQueue queue{port};
  CountingSink boxes;  // no real boxes unless a test asks for them
  FakeFileChooser files;
  std::unique_ptr<TForm1> form;

  TForm1& Make(TForm1::PortLister ports = [] { return std::vector<std::string>{}; }) {
    form = std::make_unique<TForm1>(exe.Dir(), port, receiver, queue, std::move(ports));
    form->SetNoticeSink(&boxes);
    form->SetFileChooser(&files);
    // Reported from the event loop, as the Qt device reports its bytes.
    device.reportsArrivals = true;
    device.post = [this](std::function<void()> notify) {
      QMetaObject::invokeMethod(form.get(), std::move(notify), Qt::QueuedConnection);
    };
    device.SetBytesReady([this] { form->BytesArrived(); });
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
    ASSERT_EQ(port.Closed, 0);
  }
};

}  // namespace ccu::test
