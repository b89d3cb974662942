// The tool's link and controller against the simulated unit on a thread of the test process,
// over a real pseudo-terminal and the Qt serial backend, optionally through a FaultyLine. The test
// drives the 10 ms tick itself, with a short real pause between ticks so the line can carry bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/ini_file.h"
#include "link/qt/qt_serial_device.h"
#include "ops/session.h"
#include "reliability_relay.h"
#include "reliability_support.h"
#include "sim/pty_server.h"
#include "support/recording_notice_sink.h"

namespace ccu::test {

using Bytes = std::vector<std::uint8_t>;

inline const Notice kReadDone{"读取成功", "MCU 数据"};
inline const Notice kDownloadDone{"下载成功", "MCU 数据"};
inline const Notice kTransferDone{"下载完毕", "投影机设置"};
inline const Notice kErased{"擦除成功", "OK"};
inline const Notice kOptionsSet{"设置成功", "OK"};
inline const Notice kNoConnection{"设备未连接", "通讯错误"};
inline const Notice kChipError{"与24C64通讯错误", "MCU 数据"};
inline const Notice kError{"出错", "ERR"};

struct GaugeRecorder : ProgressGauge {
  std::vector<int> values;
  void SetProgress(int percent) override { values.push_back(percent); }
};

struct OptionsRecorder : OptionsView {
  std::vector<OptionsState> shown;
  void ShowOptions(const OptionsState& state) override { shown.push_back(state); }
};

class ReliabilityTest : public ::testing::Test {
 protected:
  // Real time between two ticks; the tool's own timer runs at 10 ms.
  static constexpr std::chrono::milliseconds kTickPause{1};
  // More than any exchange here needs to end on its own.
  static constexpr int kMaxTicks = 4000;

  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char arg0[] = "reliability_tests";
      static char* argv[] = {arg0, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  static std::string MakeTempDir() {
    char templ[] = "/tmp/ccu-reliability-XXXXXX";
    if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp");
    return templ;
  }

  void SetUp() override { controller.SetOptionsView(&options); }
  void TearDown() override {
    if (!port.Closed) port.OpenClose("");
    relay.reset();
    if (server) server->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void StartUnit(bool pacing, sim::Faults faults = {}, const sim::Memory& memory = CleanPattern(1)) {
    sim::SimUnit unit;
    unit.faults = faults;
    unit.SetMemory(memory);
    sim::PtyServerOptions serverOptions;
    serverOptions.pacing = pacing;
    server = std::make_unique<sim::PtyServer>(std::move(unit), std::move(serverOptions));
    server->Start();
  }
  void StartRelay() { relay = std::make_unique<FaultyLine>(server->SlavePath()); }
  std::string ToolPath() const { return relay ? relay->Path() : server->SlavePath(); }
  void OpenPort(const std::string& path) {
    port.OpenClose(path);
    ASSERT_FALSE(port.Closed) << path;
  }
  void OpenPort() { OpenPort(ToolPath()); }

  void Tick(std::chrono::microseconds pause = kTickPause) {
    session.Tick();
    ++ticks;
    std::this_thread::sleep_for(pause);
  }
  bool TickUntil(const std::function<bool()>& done, int maxTicks = kMaxTicks) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }
  // Ticks until a box was shown and the queue is idle, then some more so that a late box would
  // show up too.
  void TickUntilBoxAndAfter(int after = SendQueue::kReplyTimeoutTicks + 20) {
    ASSERT_TRUE(TickUntil([this] { return !sink.shown.empty() && !queue.Busy; })) << "no box";
    for (int i = 0; i < after; ++i) Tick();
  }

  void StoreImage(const sim::Memory& m) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 64; ++i) values.emplace_back(std::to_string(i), HexOf(m, i));
    IniFile(configPath).WriteStrings("McuData", values);
  }
  void ExpectStoredImage(const sim::Memory& m) {
    const IniFile ini(configPath);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(ini.ReadString("McuData", std::to_string(i), "<none>"), HexOf(m, i)) << "key " << i;
  }
  sim::Memory UnitMemory() const { return server->Snapshot().memory(); }

  std::string dir{MakeTempDir()};
  std::string configPath{dir + "/Config.ini"};
  std::unique_ptr<sim::PtyServer> server;
  std::unique_ptr<FaultyLine> relay;
  QtSerialDevice device;
  RecordingNoticeSink sink;
  GaugeRecorder gauge;
  OptionsRecorder options;
  Session session{device, ConfigIni(configPath), &sink, &gauge};
  SerialPort& port{session.Port()};
  SendQueue& queue{session.Queue()};
  FrameReceiver& receiver{session.Receiver()};
  Controller& controller{session.Ops()};
  int ticks = 0;
};

}  // namespace ccu::test
