// The tool killed (SIGKILL) at many points of a memory read and of a code transfer. Afterwards
// Config.ini always parses and holds either the whole old image or the whole new one, and the
// sections the operation does not touch are as they were.
//
// Two tools are killed. ccu-drive (the link and the operations without the window, against the
// simulated unit on a thread of this process) says where it is on stdout, so the kills can follow
// the exchange reply by reply; it also runs the code transfer with codes of the test's choosing.
// The real ccu-config (a copy beside its Config.ini, under the offscreen platform, pressing its
// port and read buttons) is killed at points fixed by the unit's request count during the read and
// by the system call it is about to make during the save.
//
// CCU_CRASH_KILLS sets the number of kill points spread over each write window (default 24).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "config/ini_file.h"
#include "support/temp_dir.h"
#include "support/file_bytes.h"
#include "support/sim_link_fixture.h"
#include "support/reliability_process.h"
#include "sim/pty_server.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

int KillPoints() {
  const char* v = std::getenv("CCU_CRASH_KILLS");
  return v ? std::max(2, std::atoi(v)) : 24;
}

const std::string kGbkCaption = "\xD6\xD0\xBF\xD8";  // 中控

struct CodeTexts {
  std::string open, close, video, rgb, baud, parity;
  std::string Argument() const { return open + "|" + close + "|" + video + "|" + rgb + "|" + baud + "|" + parity; }
};
const CodeTexts kOldCodes{"06 14 00", "06 14 01", "0", "0", "9600", "0"};
// The new parity in GBK in the file, UTF-8 on the command line.
const CodeTexts kNewCodes{"BE EF 03 06 00", "AA 55", "1 2 3 ", "0D", "19200", "偶校验"};

std::string OldFile(const sim::Memory& image) {
  std::string s = "[Opt]\r\nCaption=" + kGbkCaption + "\r\n[COM]\r\nCOM=COM3\r\n[Option]\r\n";
  s += "Open=" + kOldCodes.open + "\r\nClose=" + kOldCodes.close + "\r\nVideo=" + kOldCodes.video + "\r\nRgb=" +
       kOldCodes.rgb + "\r\nBaudRate=" + kOldCodes.baud + "\r\nParity=" + kOldCodes.parity + "\r\n";
  s += "[McuData]\r\n";
  for (int i = 0; i < 64; ++i) s += std::to_string(i) + "=" + HexOf(image, i) + "\r\n";
  s += "; kept as it is\r\n[SelPrjType]\r\nSeries=1\r\nModel=2\r\n";
  return s;
}

enum class Outcome { Old, New, Torn };

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config = (dir / "Config.ini").string();
    drive = (BuildDir() / "ccu-drive").string();
    ASSERT_TRUE(fs::exists(drive)) << drive;
  }
  void TearDown() override { server.reset(); }

  // A fresh unit for every run: a request cut off by the kill must not meet the next run's.
  std::string FreshUnit(const sim::Memory& memory) {
    if (server) server->Stop();
    sim::SimUnit unit;
    unit.SetMemory(memory);
    sim::PtyServerOptions options;
    options.pacing = false;
    server = std::make_unique<sim::PtyServer>(std::move(unit), std::move(options));
    server->Start();
    return server->SlavePath();
  }

  // The old Config.ini, and no temporary file left by an earlier kill.
  void WriteOld() {
    std::ofstream(config, std::ios::binary | std::ios::trunc) << oldFile;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind(".Config.ini.tmp", 0) == 0) fs::remove(e.path());
    }
  }

  std::unique_ptr<ChildProcess> Run(const std::string& port, const std::vector<std::string>& commands) {
    std::vector<std::string> argv{drive, "--port", port, "--config", config, "--tick-ms", "1"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
  }

  // What the killed run left: the untouched sections must be intact in every case.
  void ExpectUntouchedSections() {
    const IniFile ini(config);
    EXPECT_EQ(ini.ReadString("Opt", "Caption", "?"), "中控");
    EXPECT_EQ(ini.ReadString("COM", "COM", "?"), "COM3");
    EXPECT_EQ(ini.ReadString("SelPrjType", "Series", "?"), "1");
    EXPECT_EQ(ini.ReadString("SelPrjType", "Model", "?"), "2");
  }
  Outcome ImageOutcome(const sim::Memory& oldImage, const sim::Memory& newImage) {
    const IniFile ini(config);
    int olds = 0, news = 0;
    for (int i = 0; i < 64; ++i) {
      const std::string v = ini.ReadString("McuData", std::to_string(i), "?");
      olds += v == HexOf(oldImage, i);
      news += v == HexOf(newImage, i);
    }
    return olds == 64 ? Outcome::Old : news == 64 ? Outcome::New : Outcome::Torn;
  }
  Outcome CodesOutcome() {
    const IniFile ini(config);
    const std::vector<std::string> got{ini.ReadString("Option", "Open", "?"),     ini.ReadString("Option", "Close", "?"),
                                       ini.ReadString("Option", "Video", "?"),    ini.ReadString("Option", "Rgb", "?"),
                                       ini.ReadString("Option", "BaudRate", "?"), ini.ReadString("Option", "Parity", "?")};
    const std::vector<std::string> oldOnes{kOldCodes.open, kOldCodes.close, kOldCodes.video,
                                           kOldCodes.rgb,  kOldCodes.baud,  kOldCodes.parity};
    const std::vector<std::string> newOnes{kNewCodes.open, kNewCodes.close, kNewCodes.video,
                                           kNewCodes.rgb,  kNewCodes.baud,  kNewCodes.parity};
    return got == oldOnes ? Outcome::Old : got == newOnes ? Outcome::New : Outcome::Torn;
  }
  int LeftoverFiles() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(".Config.ini.tmp", 0) == 0;
    return n;
  }

  TempDir folder{"ccu-crash"};
  fs::path dir{folder.path()};
  std::string config;
  std::string drive;
  std::string oldFile;
  std::unique_ptr<sim::PtyServer> server;
};

TEST_F(CrashTest, KilledDuringAMemoryReadLeavesTheWholeOldOrTheWholeNewImage) {
  const sim::Memory oldImage = CleanPattern(50);
  const sim::Memory newImage = CleanPattern(51);
  oldFile = OldFile(oldImage);

  // How long the save at the end takes, from the last progress line to the box.
  WriteOld();
  auto child = Run(FreshUnit(newImage), {"read"});
  ASSERT_TRUE(child->WaitFor("progress 100"));
  const auto t0 = Clock::now();
  ASSERT_TRUE(child->WaitFor("box MCU 数据|读取成功")) << child->Output();
  const auto window = std::chrono::duration_cast<microseconds>(Clock::now() - t0);
  ASSERT_EQ(child->Wait(), 0);
  ASSERT_EQ(ImageOutcome(oldImage, newImage), Outcome::New);

  // Kill points: after n progress lines (the read's start and n - 1 replies), then spread over
  // twice the save's window after the last reply, then after the end.
  struct Point {
    std::string label;
    int lines;           // progress lines to wait for; 0: wait for "end read"
    microseconds delay;  // after them
  };
  std::vector<Point> points;
  for (int n : {1, 2, 17, 33, 49, 64}) points.push_back({"after reply " + std::to_string(n - 1), n, microseconds(0)});
  // Both lines can come in one read on a busy machine: the spread covers a few milliseconds anyway.
  const microseconds saveSpread(std::max<long long>(2 * window.count(), 3000));
  const int spread = KillPoints();
  for (int j = 0; j < spread; ++j) {
    const microseconds d(saveSpread.count() * j / (spread - 1));
    points.push_back({"last reply + " + std::to_string(d.count()) + " us", 65, d});
  }
  points.push_back({"after the end", 0, microseconds(0)});

  std::map<Outcome, int> outcomes;
  int leftovers = 0;
  for (const Point& p : points) {
    WriteOld();
    const std::string port = FreshUnit(newImage);
    auto run = Run(port, {"read"});
    if (p.lines == 0) {
      ASSERT_TRUE(run->WaitFor("end read")) << p.label;
    } else {
      for (int i = 0; i < p.lines; ++i) ASSERT_TRUE(run->WaitFor("progress")) << p.label;
    }
    std::this_thread::sleep_for(p.delay);
    run->Kill();
    run->Wait();
    RemoveStaleSerialLock(port, run->pid());
    const Outcome o = ImageOutcome(oldImage, newImage);
    ++outcomes[o];
    EXPECT_NE(o, Outcome::Torn) << p.label;
    ExpectUntouchedSections();
    EXPECT_EQ(IniFile(config).ReadString("Option", "Open", "?"), kOldCodes.open) << p.label;
    leftovers += LeftoverFiles();
  }
  std::printf("[ kills    ] %zu kill points (save window %lld us): %d old, %d new, %d torn; %d temporary files left\n",
              points.size(), static_cast<long long>(window.count()), outcomes[Outcome::Old], outcomes[Outcome::New],
              outcomes[Outcome::Torn], leftovers);
  EXPECT_GE(outcomes[Outcome::Old], 1);
  EXPECT_GE(outcomes[Outcome::New], 1);
}

TEST_F(CrashTest, KilledDuringACodeTransferLeavesTheOldOrTheNewCodeSet) {
  const sim::Memory image = CleanPattern(52);
  oldFile = OldFile(image);

  // The save comes right after the start, before any reply: the window runs from the start line
  // to the transfer's box.
  WriteOld();
  auto child = Run(FreshUnit(image), {"transfer", kNewCodes.Argument()});
  ASSERT_TRUE(child->WaitFor("start transfer"));
  const auto t0 = Clock::now();
  ASSERT_TRUE(child->WaitFor("box 投影机设置|下载完毕")) << child->Output();
  const auto window = std::chrono::duration_cast<microseconds>(Clock::now() - t0);
  ASSERT_EQ(child->Wait(), 0);
  ASSERT_EQ(CodesOutcome(), Outcome::New);

  std::map<Outcome, int> outcomes;
  int leftovers = 0;
  const int spread = KillPoints();
  for (int j = 0; j <= spread; ++j) {
    const microseconds d(window.count() * j / spread);
    WriteOld();
    const std::string port = FreshUnit(image);
    auto run = Run(port, {"transfer", kNewCodes.Argument()});
    ASSERT_TRUE(run->WaitFor("start transfer"));
    std::this_thread::sleep_for(d);
    run->Kill();
    run->Wait();
    RemoveStaleSerialLock(port, run->pid());
    const Outcome o = CodesOutcome();
    ++outcomes[o];
    EXPECT_NE(o, Outcome::Torn) << "killed " << d.count() << " us after the start";
    ExpectUntouchedSections();
    EXPECT_EQ(ImageOutcome(image, image), Outcome::Old);
    leftovers += LeftoverFiles();
  }
  std::printf("[ kills    ] %d kill points (window %lld us): %d old, %d new, %d torn; %d temporary files left\n",
              spread + 1, static_cast<long long>(window.count()), outcomes[Outcome::Old], outcomes[Outcome::New],
              outcomes[Outcome::Torn], leftovers);
  EXPECT_GE(outcomes[Outcome::New], 1);
}

// Whether strace can stop a child of this process at a system call of its choosing.
bool StraceCanKill() {
  if (!fs::exists("/usr/bin/strace")) return false;
  ChildProcess probe({"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "inject=getpid:retval=1", "/bin/true"}, {},
                     true);
  probe.Output(std::chrono::seconds(20));
  return probe.Wait() == 0;
}

// The real program, killed at points fixed by what has happened, never by the clock: during the
// exchange by the unit's request count (the unit stops answering after n requests and the program
// is killed once it has sent the next one, waiting for its answer), during the save by the system
// call it is about to make (strace stops it with SIGKILL there).
class ProgramCrashTest : public CrashTest {
 protected:
  void SetUp() override {
    CrashTest::SetUp();
    tool = dir / "ccu-config";
    fs::copy_file(BuildDir() / "ccu-config", tool);
    oldFile = OldFile(oldImage);
  }

  struct Run {
    std::unique_ptr<ChildProcess> program;
    std::string port;
    // What a SIGKILL leaves of the program besides Config.ini: its serial lock file.
    void Kill() {
      program->Kill();
      program->Wait();
      RemoveStaleSerialLock(port, program->pid());
    }
  };
  // The old Config.ini, a fresh unit that answers `answered` requests (all when not given), and
  // the program started (behind prefix, a tracer) pressing its port and read buttons.
  Run Start(std::optional<std::size_t> answered, const std::vector<std::string>& prefix = {}) {
    WriteOld();
    std::error_code ec;
    fs::remove_all(dir / "backups", ec);
    if (server) server->Stop();
    sim::SimUnit unit;
    unit.SetMemory(newImage);
    unit.faults.answerLimit = answered;
    sim::PtyServerOptions options;
    options.pacing = false;
    server = std::make_unique<sim::PtyServer>(std::move(unit), std::move(options));
    server->Start();
    Run run;
    run.port = server->SlavePath();
    std::vector<std::string> argv = prefix;
    for (const std::string& a : {tool.string(), std::string("--port"), run.port, std::string("--click"),
                                 std::string("Button2"), std::string("--click"), std::string("Button6")}) {
      argv.push_back(a);
    }
    run.program = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, true);
    return run;
  }
  // Waits until the unit has received at least n requests; false when the program never sent them.
  bool WaitForRequests(std::size_t n) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      if (server->Snapshot().RequestCount() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  int LeftoverTemps() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(".Config.ini.tmp", 0) == 0;
    return n;
  }

  fs::path tool;
  const sim::Memory oldImage = CleanPattern(53);
  const sim::Memory newImage = CleanPattern(54);
};

TEST_F(ProgramCrashTest, KilledDuringItsMemoryReadLeavesTheWholeOldOrTheWholeNewImage) {
  std::map<Outcome, int> outcomes;
  int leftovers = 0;
  const auto check = [&](const std::string& label, Outcome expected) {
    const Outcome o = ImageOutcome(oldImage, newImage);
    ++outcomes[o];
    EXPECT_EQ(o, expected) << label;
    ExpectUntouchedSections();
    leftovers += LeftoverTemps();
  };

  // Killed at once, before the window is up.
  {
    Run run = Start(std::nullopt);
    run.Kill();
    check("killed at the start", Outcome::Old);
  }
  // Killed waiting for the answer to request n + 1, n answered: the image is saved only whole, at
  // the end, so the old one stays. n = 0 is the read's first request, right after the port opened.
  for (const std::size_t n : {0u, 1u, 16u, 32u, 48u, 63u}) {
    Run run = Start(n);
    ASSERT_TRUE(WaitForRequests(n + 1)) << n << " answered\n" << run.program->Output(std::chrono::seconds(1));
    run.Kill();
    check("killed waiting for the answer to request " + std::to_string(n + 1), Outcome::Old);
  }

  // The end of the read keeps the backup first, then Config.ini: the backup written (its flush is
  // the program's first fsync), Config.ini's temporary file written (the second), flushed (the
  // rename is the program's first), and in place (the folder's flush, the third fsync).
  if (!StraceCanKill()) {
    std::printf("[ kills    ] strace cannot trace here: the save's kill points are left out\n");
  } else {
    struct SavePoint {
      const char* label;
      const char* inject;
      Outcome expected;
    };
    for (const SavePoint& p : {SavePoint{"the backup written", "inject=fsync:signal=KILL:when=1", Outcome::Old},
                               SavePoint{"the temporary file written", "inject=fsync:signal=KILL:when=2", Outcome::Old},
                               SavePoint{"the temporary file flushed", "inject=rename:signal=KILL:when=1", Outcome::Old},
                               SavePoint{"the file replaced", "inject=fsync:signal=KILL:when=3", Outcome::New}}) {
      Run run = Start(std::nullopt, {"/usr/bin/strace", "-qq", "-f", "-o", "/dev/null", "-e", "trace=fsync,rename",
                                     "-e", p.inject});
      const std::string output = run.program->Output(std::chrono::seconds(60));
      EXPECT_EQ(run.program->WaitAtMost(std::chrono::seconds(30)), 128 + SIGKILL) << p.label << "\n" << output;
      RemoveStaleSerialLock(run.port, 0);
      EXPECT_GE(server->Snapshot().RequestCount(), 64u) << p.label;
      check(std::string("killed with ") + p.label, p.expected);
    }
  }
  std::printf("[ kills    ] ccu-config: %d kill points: %d old, %d new, %d torn; %d temporary files left\n",
              outcomes[Outcome::Old] + outcomes[Outcome::New] + outcomes[Outcome::Torn], outcomes[Outcome::Old],
              outcomes[Outcome::New], outcomes[Outcome::Torn], leftovers);
}

}  // namespace
}  // namespace ccu::test
