// A session against the simulated unit on a thread of the test process, over a real pseudo-terminal
// and the Qt serial backend, optionally through a FaultyLine. The test drives the 10 ms tick itself,
// with a short real pause between ticks so that the line can carry the bytes.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/ini_file.h"
#include "link/qt/qt_serial_device.h"
#include "sim/pty_server.h"
#include "support/faulty_line.h"
#include "support/memory_images.h"
#include "support/notices.h"
#include "support/session_rig.h"

namespace ccu::test {

using Bytes = std::vector<std::uint8_t>;

class SimLinkTest : public ::testing::Test, protected SessionRig<QtSerialDevice> {
 protected:
  SimLinkTest() : SessionRig("ccu-sim-link") {}

  // Real time between two ticks; the tool's own timer runs at 10 ms.
  static constexpr std::chrono::milliseconds kTickPause{1};
  // More than any exchange here needs to end on its own (a full read at line rate needs a few hundred).
  static constexpr int kMaxTicks = 5000;

  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char arg0[] = "sim_link_tests";
      static char* argv[] = {arg0, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  void SetUp() override { session.SetOptionsView(&options); }
  void TearDown() override {
    // The port (and its lock file) goes first: once the pty is gone its number may be handed out again.
    if (session.IsOpen()) session.PortButton("");
    relay.reset();
    if (server) server->Stop();
  }

  // Without memory the unit starts erased, as it comes.
  void StartUnit(bool pacing, sim::Faults faults = {}, const std::optional<sim::Memory>& memory = std::nullopt) {
    sim::SimUnit unit;
    unit.faults = faults;
    if (memory) unit.SetMemory(*memory);
    sim::PtyServerOptions serverOptions;
    serverOptions.pacing = pacing;
    server = std::make_unique<sim::PtyServer>(std::move(unit), std::move(serverOptions));
    server->Start();
  }
  void StartRelay() { relay = std::make_unique<FaultyLine>(server->SlavePath()); }
  std::string ToolPath() const { return relay ? relay->Path() : server->SlavePath(); }
  void OpenPort(const std::string& path) { ASSERT_TRUE(session.PortButton(path)) << path; }
  void OpenPort() { OpenPort(ToolPath()); }

  void Tick(std::chrono::microseconds pause = kTickPause) {
    session.Tick();
    ++ticks;
    std::this_thread::sleep_for(pause);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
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
  // Ticks until a box was shown and the queue is idle, then some more so that a late box would
  // show up too.
  void TickUntilBoxAndAfter(int after = SendQueue::kReplyTimeoutTicks + 20) {
    ASSERT_TRUE(TickUntil([this] { return !sink.shown.empty() && !session.IsBusy(); })) << "no box";
    Ticks(after);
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
  sim::SimUnit Unit() const { return server->Snapshot(); }
  sim::Memory UnitMemory() const { return server->Snapshot().memory(); }

  std::unique_ptr<sim::PtyServer> server;
  std::unique_ptr<FaultyLine> relay;
  int ticks = 0;
};

}  // namespace ccu::test
