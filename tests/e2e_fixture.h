// The controller against the simulated unit through a real pseudo-terminal and the Qt serial backend.
// The tick is called by the test; between ticks real time passes so the line can carry the bytes.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "link/qt/qt_serial_device.h"
#include "ops_fixture.h"
#include "sim/pty_server.h"

namespace ccu::test {

// Real time between two ticks; the tool's own timer runs at 10 ms.
inline constexpr std::chrono::milliseconds kTickPause{3};
// Enough ticks for any exchange here to end on its own (a full read at line rate needs a few hundred).
inline constexpr int kMaxTicks = 5000;

inline sim::Memory MemoryPattern(int seed) {
  sim::Memory m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 13 + (i >> 7) * 5 + seed);
  return m;
}

inline Bytes ChunkOf(const sim::Memory& m, int index) {
  return Bytes(m.begin() + index * 128, m.begin() + (index + 1) * 128);
}

class E2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char arg0[] = "e2e_tests";
      static char* argv[] = {arg0, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  void TearDown() override {
    // The port (and its lock file) goes first: once the pty is gone its number may be handed out again.
    device.Close();
    if (server) server->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void StartUnit(bool pacing, sim::Faults faults = {}, const sim::Memory* memory = nullptr) {
    sim::SimUnit unit;
    unit.faults = faults;
    if (memory) unit.SetMemory(*memory);
    sim::PtyServerOptions options;
    options.pacing = pacing;
    server = std::make_unique<sim::PtyServer>(std::move(unit), std::move(options));
    server->Start();
  }
  void OpenPort() {
    port.OpenClose(server->SlavePath());
    ASSERT_FALSE(port.Closed) << server->SlavePath();
  }

  void Tick() {
    session.Tick();
    std::this_thread::sleep_for(kTickPause);
  }
  // Ticks until done() holds; false when it never did.
  bool TickUntil(const std::function<bool()>& done, int maxTicks = kMaxTicks) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }
  bool TickUntilNotice() {
    return TickUntil([this] { return !sink.shown.empty(); });
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }

  void StoreImage(const sim::Memory& m) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 64; ++i) values.emplace_back(std::to_string(i), HexUpper(ChunkOf(m, i)));
    IniFile(configPath).WriteStrings("McuData", values);
  }
  std::string Stored(int index) const { return IniFile(configPath).ReadString("McuData", std::to_string(index), "<none>"); }
  std::string ConfigBytes() const { return ReadFileBytes(configPath); }
  sim::SimUnit Unit() const { return server->Snapshot(); }

  std::filesystem::path dir{MakeTempDir()};
  std::string configPath{(dir / "Config.ini").string()};
  std::unique_ptr<sim::PtyServer> server;
  QtSerialDevice device;
  RecordingSink sink;
  RecordingGauge gauge;
  Session session{device, ConfigIni(configPath), &sink, &gauge};
  SerialPort& port{session.Port()};
  SendQueue& queue{session.Queue()};
  FrameReceiver& receiver{session.Receiver()};
  Controller& controller{session.Ops()};
};

}  // namespace ccu::test
