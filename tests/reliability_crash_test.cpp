// The tool killed (SIGKILL) at many points of a memory read and of a code transfer. Afterwards
// Config.ini always parses and holds either the whole old image or the whole new one, and the
// sections the operation does not touch are as they were.
//
// Two tools are killed. ccu-drive (the link and the operations without the window, against the
// simulated unit on a thread of this process) says where it is on stdout, so the kills can follow
// the exchange reply by reply; it also runs the code transfer with codes of the test's choosing.
// The real ccu-config (a copy beside its Config.ini, under the offscreen platform, pressing its
// port and read buttons, against a ccu-sim program) is killed at times spread over its read and at
// points spread over its save, which the test sees come and go through inotify.
//
// CCU_CRASH_KILLS sets the number of kill points spread over each write window (default 24).
#include <gtest/gtest.h>
#include <sys/inotify.h>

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

// Saves of Config.ini in a folder as they happen: the temporary file appears, then is renamed over
// Config.ini.
class SaveWatch {
 public:
  explicit SaveWatch(const fs::path& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~SaveWatch() { ::close(fd_); }
  enum Event { kNone, kTempCreated, kReplaced };
  // The next event, or kNone when the time is up.
  Event Next(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      if (!events_.empty()) {
        const Event e = events_.front();
        events_.erase(events_.begin());
        return e;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return kNone;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        const std::string name = e->len ? e->name : "";
        if ((e->mask & IN_CREATE) && name.rfind(".Config.ini.tmp", 0) == 0) events_.push_back(kTempCreated);
        if ((e->mask & IN_MOVED_TO) && name == "Config.ini") events_.push_back(kReplaced);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_ = -1;
  std::vector<Event> events_;
};

class ProgramCrashTest : public CrashTest {
 protected:
  void SetUp() override {
    CrashTest::SetUp();
    tool = dir / "ccu-config";
    fs::copy_file(BuildDir() / "ccu-config", tool);
    sim = (BuildDir() / "ccu-sim").string();
    ASSERT_TRUE(fs::exists(sim));
    // The unit's memory for ccu-sim --memory.
    std::ofstream(dir / "unit.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(newImage.data()), static_cast<std::streamsize>(newImage.size()));
    oldFile = OldFile(oldImage);
  }

  struct Run {
    std::unique_ptr<ChildProcess> unit, program;
    std::string port;
    // What a SIGKILL leaves of the program besides Config.ini: its serial lock file.
    void Kill() {
      program->Kill();
      program->Wait();
      RemoveStaleSerialLock(port, program->pid());
    }
  };
  Run Start() {
    WriteOld();
    fs::copy_file(dir / "unit.bin", dir / "unit-run.bin", fs::copy_options::overwrite_existing);
    Run run;
    run.unit = std::make_unique<ChildProcess>(
        std::vector<std::string>{sim, "--no-pacing", "--memory", (dir / "unit-run.bin").string()});
    const auto path = run.unit->ReadLine(std::chrono::seconds(10));
    if (!path) throw std::runtime_error("ccu-sim gave no port");
    run.port = *path;
    run.program = std::make_unique<ChildProcess>(
        std::vector<std::string>{tool.string(), "--port", *path, "--click", "Button2", "--click", "Button6"},
        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, true);
    return run;
  }
  // WriteOld() leaves only Config.ini; the program and the unit's files stay too.
  int LeftoverTemps() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(".Config.ini.tmp", 0) == 0;
    return n;
  }

  fs::path tool;
  std::string sim;
  const sim::Memory oldImage = CleanPattern(53);
  const sim::Memory newImage = CleanPattern(54);
};

TEST_F(ProgramCrashTest, KilledDuringItsMemoryReadLeavesTheWholeOldOrTheWholeNewImage) {
  // How long the read takes from the start, and how long the save, as inotify sees them.
  SaveWatch calibration(dir);
  Run first = Start();
  const auto t0 = Clock::now();
  ASSERT_EQ(calibration.Next(std::chrono::seconds(30)), SaveWatch::kTempCreated) << first.program->Output(std::chrono::seconds(1));
  const auto tTemp = Clock::now();
  ASSERT_EQ(calibration.Next(std::chrono::seconds(10)), SaveWatch::kReplaced);
  const auto tDone = Clock::now();
  first.Kill();
  ASSERT_EQ(ImageOutcome(oldImage, newImage), Outcome::New);
  const auto total = std::chrono::duration_cast<microseconds>(tDone - t0);
  const auto save = std::chrono::duration_cast<microseconds>(tDone - tTemp);

  std::map<Outcome, int> outcomes;
  int leftovers = 0;
  int kills = 0;
  const auto check = [&](const std::string& label) {
    const Outcome o = ImageOutcome(oldImage, newImage);
    ++outcomes[o];
    ++kills;
    EXPECT_NE(o, Outcome::Torn) << label;
    ExpectUntouchedSections();
    leftovers += LeftoverTemps();
  };
  // Each run starts the whole program: half as many points as for ccu-drive.
  const int spread = std::max(2, KillPoints() / 2);
  // Spread over the whole run: start-up, opening the port, the replies.
  for (int j = 0; j < spread / 2; ++j) {
    const microseconds d(total.count() * j / (spread / 2));
    Run run = Start();
    std::this_thread::sleep_for(d);
    run.Kill();
    check("killed " + std::to_string(d.count()) + " us after the start");
  }
  // Spread over the save, from the moment its temporary file appears. A busy machine can see both
  // events of the calibration at once; the spread covers a few milliseconds whatever it measured.
  const microseconds saveSpread(std::max<long long>(2 * save.count(), 3000));
  for (int j = 0; j <= spread; ++j) {
    const microseconds d(saveSpread.count() * j / spread);
    SaveWatch watch(dir);
    Run run = Start();
    ASSERT_EQ(watch.Next(std::chrono::seconds(30)), SaveWatch::kTempCreated);
    std::this_thread::sleep_for(d);
    run.Kill();
    check("killed " + std::to_string(d.count()) + " us into the save");
  }
  // Once the file has been replaced: the new image, whole.
  {
    SaveWatch watch(dir);
    Run run = Start();
    ASSERT_EQ(watch.Next(std::chrono::seconds(30)), SaveWatch::kTempCreated);
    ASSERT_EQ(watch.Next(std::chrono::seconds(10)), SaveWatch::kReplaced);
    run.Kill();
    check("killed after the save");
  }
  std::printf("[ kills    ] ccu-config: %d kill points (read %lld us, save %lld us): %d old, %d new, %d torn; "
              "%d temporary files left\n",
              kills, static_cast<long long>(total.count()), static_cast<long long>(save.count()), outcomes[Outcome::Old],
              outcomes[Outcome::New], outcomes[Outcome::Torn], leftovers);
  EXPECT_GE(outcomes[Outcome::Old], 1);
  EXPECT_GE(outcomes[Outcome::New], 1);
}

}  // namespace
}  // namespace ccu::test
