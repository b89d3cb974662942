// The unit behind a real serial device server: Debian's ser2net serves the simulated unit's
// pseudo-terminal as RFC 2217 on one loopback port and as raw TCP on another, and ccu-cli (and the
// session, where the test must act in the middle of an exchange) speaks to it through each. The
// images are full of 0xFF, the byte Telnet escapes, in the data and in the checksums.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/ini_file.h"
#include "link/qt/port_device.h"
#include "ops/notice_details.h"
#include "ops/notices.h"
#include "sim/pty_server.h"
#include "support/memory_images.h"
#include "support/notices.h"
#include "support/cli_program.h"
#include "support/program_run.h"
#include "support/ser2net.h"
#include "support/session_rig.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

enum class Protocol { Rfc2217, Raw };
void PrintTo(Protocol p, std::ostream* os) { *os << (p == Protocol::Rfc2217 ? "rfc2217" : "raw"); }

// Every fourth chunk all 0xFF (checksum 0x80), every fourth a run of 0xFF whose checksum is 0xFF
// itself, the rest every byte value; seed moves the pattern.
sim::Memory FfImage(int seed) {
  sim::Memory m = MemoryPattern(seed);
  for (std::size_t c = 0; c < sim::kChunkCount; ++c) {
    const auto at = m.begin() + static_cast<std::ptrdiff_t>(c * sim::kChunkSize);
    if ((c + static_cast<std::size_t>(seed)) % 4 == 0) std::fill_n(at, sim::kChunkSize, 0xFF);
    if ((c + static_cast<std::size_t>(seed)) % 4 == 1) {
      std::fill_n(at, sim::kChunkSize - 1, 0xFF);
      at[sim::kChunkSize - 1] = 0x7E;  // 127 x 0xFF + 0x7E = 0xFF modulo 256
    }
  }
  return m;
}

std::string ImageFile(const sim::Memory& m) {
  std::string text = "[McuData]\r\n";
  for (int i = 0; i < 64; ++i) text += std::to_string(i) + "=" + HexOf(m, i) + "\r\n";
  return text;
}

class NetworkPortTest : public ::testing::TestWithParam<Protocol>, protected SessionRig<PortDevice> {
 protected:
  NetworkPortTest() : SessionRig("ccu-net") {}

  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char arg0[] = "e2e_network_tests";
      static char* argv[] = {arg0, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }
  void SetUp() override { StartUnit({}, false); }
  void TearDown() override {
    if (session.IsOpen()) session.PortButton("");
    ser2net.reset();
    if (unit) unit->Stop();
  }

  void StartUnit(sim::Faults faults, bool pacing) {
    sim::SimUnit u;
    u.faults = faults;
    sim::PtyServerOptions serverOptions;
    serverOptions.pacing = pacing;
    unit = std::make_unique<sim::PtyServer>(std::move(u), std::move(serverOptions));
    unit->Start();
    ser2net = std::make_unique<Ser2net>(unit->SlavePath(), dir);
  }
  std::string PortName() const { return GetParam() == Protocol::Rfc2217 ? ser2net->Rfc2217Name() : ser2net->RawName(); }
  ProgramResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {CliPath(), "--lang", "zh", "--port", PortName()});
    return RunProgram(args);
  }
  std::string File(const char* name) const { return (dir / name).string(); }

  std::unique_ptr<sim::PtyServer> unit;
  std::unique_ptr<Ser2net> ser2net;
};

TEST_P(NetworkPortTest, ReadDownloadWithVerifyAndEraseThroughTheServer) {
  const sim::Memory first = FfImage(0);
  unit->Modify([&](sim::SimUnit& u) { u.SetMemory(first); });
  const ProgramResult read = Cli({"read", File("a.ini")});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "ccu-cli: 读取成功\n");
  EXPECT_EQ(ReadText(File("a.ini")), ImageFile(first));

  // Another image, so that every chunk the download writes and reads back differs from the unit's.
  const sim::Memory second = FfImage(2);
  std::ofstream(File("b.ini"), std::ios::binary) << ImageFile(second);
  const ProgramResult download = Cli({"download", File("b.ini")});
  ASSERT_EQ(download.status, 0) << download.err;
  EXPECT_EQ(download.err, "ccu-cli: 下载成功\n");
  EXPECT_EQ(unit->Snapshot().memory(), second);

  const ProgramResult erase = Cli({"erase", "--yes"});
  ASSERT_EQ(erase.status, 0) << erase.err;
  EXPECT_EQ(erase.err, "ccu-cli: 擦除成功\n");
  sim::Memory erased;
  erased.fill(0xFF);
  EXPECT_EQ(unit->Snapshot().memory(), erased);
}

TEST_P(NetworkPortTest, CodesAndOptionsThroughTheServer) {
  // Codes of 0xFF bytes cross the server in the requests.
  std::ofstream(File("codes.ini"), std::ios::binary)
      << "[Option]\r\nOpen=FF FF 01\r\nClose=ff\r\nVideo=\r\nRgb=AAFF\r\nBaudRate=9600\r\nParity=0\r\n";
  const ProgramResult codes = Cli({"codes", File("codes.ini")});
  ASSERT_EQ(codes.status, 0) << codes.err;
  EXPECT_EQ(codes.err, "ccu-cli: 下载完毕\n");
  const sim::SimUnit u = unit->Snapshot();
  EXPECT_EQ(u.codes.open, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x01}));
  EXPECT_EQ(u.codes.close, (std::vector<std::uint8_t>{0xFF}));
  EXPECT_EQ(u.codes.rgb, (std::vector<std::uint8_t>{0xAA, 0xFF}));

  unit->Modify([](sim::SimUnit& s) { s.options = {7, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}; });
  const ProgramResult shown = Cli({"options"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("CloseSysDlyTime=7\nCheckBoxScreenAutoDown=0\nCheckBoxPrjAutoOpen=1\n", 0), 0u)
      << shown.out;
  const ProgramResult written = Cli({"options", "CloseSysDlyTime=3", "CheckBox3=0"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.err, "ccu-cli: 设置成功\n");
  EXPECT_EQ(unit->Snapshot().options, (sim::OptionBlock{3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0}));
}

// The server's machine goes down in the middle of a read: the read ends with the time-out box, as
// with a pulled cable, Config.ini keeps the whole old image, and the host is named.
TEST_P(NetworkPortTest, ServerDyingMidReadEndsTheReadAndKeepsTheStoredImage) {
  ser2net.reset();
  unit->Stop();
  StartUnit({}, true);  // at line rate: the read is still under way when the server goes
  unit->Modify([](sim::SimUnit& u) { u.SetMemory(FfImage(1)); });
  const sim::Memory old = FfImage(3);
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < 64; ++i) values.emplace_back(std::to_string(i), HexOf(old, i));
  IniFile(configPath).WriteStrings("McuData", values);
  const std::string before = ConfigBytes();

  ASSERT_TRUE(session.PortButton(PortName())) << device.LastFailure().systemText;
  ASSERT_FALSE(controller.StartMemoryRead().has_value());
  const auto tickUntil = [&](auto done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      session.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(tickUntil([&] { return gauge.values.size() > 20; }));
  ser2net->Kill();
  ASSERT_TRUE(tickUntil([&] { return !sink.shown.empty() && !session.IsBusy(); }));
  for (int i = 0; i < 150; ++i) session.Tick();  // no second box comes

  EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection}));
  EXPECT_EQ(ConfigBytes(), before);
  EXPECT_EQ(device.LastFailure().kind, PortFailureKind::Dropped);
  EXPECT_NE(device.LastFailure().systemText.find("closed the connection"), std::string::npos)
      << device.LastFailure().systemText;
  EXPECT_NE(device.LastFailure().where.find("127.0.0.1:"), std::string::npos) << device.LastFailure().where;
}

// ccu-cli tells of a server lost mid-read in one box: the server's words in its reason, and not
// again on a line of their own after it.
TEST_P(NetworkPortTest, CliTellsOfTheServerLostMidReadOnce) {
  ser2net.reset();
  unit->Stop();
  StartUnit({}, true);
  ProgramResult read;
  std::thread cli([&] { read = Cli({"read", File("a.ini")}); });
  const bool underWay = unit->WaitForRequests(10, std::chrono::seconds(30));
  ser2net->Kill();
  cli.join();
  ASSERT_TRUE(underWay) << read.err;

  EXPECT_EQ(read.status, 1);
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = read.err.find(what); at != std::string::npos; at = read.err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(read.err.rfind("ccu-cli: 设备未连接\nccu-cli:   串口：" + PortName() + "\nccu-cli:   原因：连接已断开", 0), 0u)
      << read.err;
  EXPECT_EQ(count("closed the connection"), 1u) << read.err;
  EXPECT_EQ(count("\n"), 4u) << read.err;  // the box, its port, its reason, its hint
  EXPECT_FALSE(fs::exists(File("a.ini")));
}

// With the server gone the name is refused as a missing port is: "串口打开错误", exit 1, no file,
// and the host in the message.
TEST_P(NetworkPortTest, ServerGoneFailsTheOpenAndNamesTheHost) {
  const std::string name = PortName();
  ser2net->Kill();
  const ProgramResult read = RunProgram({CliPath(), "--lang", "zh", "--port", name, "read", File("a.ini")});
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.err, "ccu-cli: 串口打开错误\nccu-cli:   串口：" + name + "\nccu-cli:   原因：设备服务器拒绝了连接（Connection refused）\nccu-cli:   " +
                          OpenFailureHint(PortFailureKind::Refused, NoticeLanguage::Chinese) + "\n");
  EXPECT_NE(OpenFailureHint(PortFailureKind::Refused, NoticeLanguage::Chinese).find("端口号"), std::string::npos);
  EXPECT_FALSE(fs::exists(File("a.ini")));

  session.PortButton(name);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kOpenFailed}));
  EXPECT_FALSE(session.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkPortTest, ::testing::Values(Protocol::Rfc2217, Protocol::Raw),
                         [](const auto& p) { return std::string(p.param == Protocol::Rfc2217 ? "Rfc2217" : "Raw"); });

}  // namespace
}  // namespace ccu::test
