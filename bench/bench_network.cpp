// A memory image read through a serial device server against the same read on a local port, side
// by side in one run: the simulated unit on a pseudo-terminal at 38400 8N1, read directly, and
// through Debian's ser2net on the loopback as RFC 2217 and as raw TCP. The tool's own link and
// operations in an event loop with the 10 ms QTimer, as in the main window; each read starts from
// the event loop as a button press would and ends at "读取成功". The runs alternate between the
// ports so that each sees the same state of the machine.
//
// ser2net runs twice: with its own defaults (a reply held until the line has been quiet for a few
// character times, Nagle's algorithm on), and set for low latency (chardelay off, TCP_NODELAY), as a
// serial device server is best set up for a request-and-reply protocol.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/qt_tick_timer.h"
#include "bench/bench_report.h"
#include "bench/bench_tool.h"
#include "config/app_paths.h"
#include "link/qt/port_device.h"
#include "ops/mcu_image.h"
#include "ops/notice_details.h"
#include "ops/session.h"
#include "sim/pty_server.h"
#include "tests/support/ser2net.h"

namespace ccu::bench {
namespace {

constexpr int kTickMs = 10;
constexpr double kTarget = 1.05;
constexpr int kGuardMs = 30000;
constexpr double kReadWireSeconds = kChunkCount * (6.0 + 135.0) * 10.0 / 38400.0;

using Tool = ccu::bench::WindowTool<PortDevice>;

// Wall seconds from the press to "读取成功"; nullopt and the notice's text otherwise.
std::optional<double> Read(Tool& tool, std::string& got) {
  QEventLoop loop;
  Clock::time_point t0{}, t1{};
  bool done = false;
  tool.sink.onShow = [&](const Notice& n) {
    if (done) return;
    t1 = Clock::now();
    got = n.text;
    done = true;
    loop.quit();
  };
  QTimer::singleShot(0, [&] {
    t0 = Clock::now();
    tool.session.StartMemoryRead();
  });
  QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
  loop.exec();
  tool.sink.onShow = nullptr;
  if (!done) got = "(no notice within the guard time)";
  if (!done || got != "读取成功") return std::nullopt;
  return std::chrono::duration<double>(t1 - t0).count();
}

void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Line {
  std::string label;
  std::string port;
  std::vector<double> seconds;
  std::vector<double> openMs;  // the port button: connect and, for RFC 2217, the line settings
};

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  QCoreApplication app(argc, argv);
  const int runs = RunsFromEnv(7);

  std::string work = QCoreApplication::applicationDirPath().toStdString() + "/bench-net-XXXXXX";
  if (!mkdtemp(work.data())) {
    Failed("network/*", "cannot make a work folder");
    return 1;
  }
  const std::string configPath = ccu::ConfigIniPath(work + "/");
  std::filesystem::create_directories(work + "/default");
  std::filesystem::create_directories(work + "/low-latency");

  ccu::sim::PtyServer server;
  server.Start();
  std::unique_ptr<ccu::test::Ser2net> plain, tuned;
  try {
    plain = std::make_unique<ccu::test::Ser2net>(server.SlavePath(), work + "/default");
    tuned = std::make_unique<ccu::test::Ser2net>(server.SlavePath(), work + "/low-latency",
                                                 ccu::test::Ser2netOptions{.lowLatency = true});
  } catch (const std::exception& e) {
    Failed("network/*", e.what());
    return 1;
  }

  std::vector<Line> lines = {
      {"local_pty", server.SlavePath(), {}, {}},
      {"rfc2217", tuned->Rfc2217Name(), {}, {}},
      {"raw", tuned->RawName(), {}, {}},
      {"rfc2217_ser2net_defaults", plain->Rfc2217Name(), {}, {}},
      {"raw_ser2net_defaults", plain->RawName(), {}, {}},
  };
  Tool tool(configPath);
  std::string failure;
  for (int r = 0; r < runs && failure.empty(); ++r) {
    for (Line& line : lines) {
      const Clock::time_point t0 = Clock::now();
      const bool opened = tool.session.PortButton(line.port);
      line.openMs.push_back(MillisSince(t0));
      if (!opened) {
        failure = "cannot open " + line.port + ": " + ccu::PortFailureText(tool.device.LastFailure());
        break;
      }
      std::string got;
      if (const auto s = Read(tool, got)) {
        line.seconds.push_back(*s);
      } else {
        failure = line.label + ": the read ended with " + got;
      }
      tool.session.PortButton(line.port);  // closes
      Pause(50);
      if (!failure.empty()) break;
    }
  }
  tool.timer.stop();
  plain.reset();
  tuned.reset();
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(work, ec);

  if (!failure.empty()) {
    Failed("network/memory_read", failure);
    return 1;
  }
  const double local = Median(lines[0].seconds);
  char note[200];
  std::snprintf(note, sizeof note, "median of %d; wall %.3f s, wire limit %.3f s", runs, local, kReadWireSeconds);
  Info("network/local_pty/memory_read [wall/wire]", local / kReadWireSeconds, "x", note);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const double w = Median(lines[i].seconds);
    std::snprintf(note, sizeof note, "median of %d; wall %.3f s against %.3f s on the local pty", runs, w, local);
    const std::string name = "network/" + lines[i].label + "/memory_read [wall/local pty]";
    if (i <= 2) {
      Report(name, w / local, "x", kTarget, note);
    } else {
      Info(name, w / local, "x", note);
    }
  }
  for (const Line& line : lines) {
    Info("network/" + line.label + "/open [ms]", Median(line.openMs), "ms",
         "median of " + std::to_string(runs) + "; the port button, from the press to its return");
  }
  return 0;
}
