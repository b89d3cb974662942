// Memory image read, download (alone and with its read-back) and code transfer at line rate: the
// tool's own link and operations (Qt serial device, SerialPort, FrameReceiver, SendQueue,
// Controller) in an event loop, each reply handled as the device reports it and the 10 ms QTimer
// running while ticks have something to count, as in the main window, against the simulated unit
// on a pseudo-terminal at 38400 8N1.
// Each operation starts from the event loop as a button press would, and ends at its closing
// notice. Its wall time is divided by the wire limit: the bytes both ways, 10 bits each, at 38400.
//
// The unit paces only its replies; on its own pty a request arrives at once. The main figures put
// the tests' faulty line in front of it, with no faults and its requests paced, so requests take
// their wire time too, as on the cable. The figures over the unit's bare pty are shown beside them.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/bench_tool.h"
#include "app/qt_tick_timer.h"
#include "config/app_paths.h"
#include "config/ini_file.h"
#include "link/qt/qt_serial_device.h"
#include "ops/code_text.h"
#include "ops/mcu_image.h"
#include "ops/session.h"
#include "sim/pty_server.h"
#include "tests/support/faulty_line.h"

namespace ccu::bench {
namespace {

constexpr int kTickMs = 10;            // the main window's timer
constexpr double kBaud = 38400.0;
constexpr double kBitsPerByte = 10.0;  // 8N1
constexpr double kTarget = 1.03;          // memory read and download
constexpr double kTransferTarget = 1.3;   // five short exchanges: the unit's turn-round weighs more
constexpr int kGuardMs = 30000;        // an operation that takes this long has failed

double WireSeconds(double bytes) { return bytes * kBitsPerByte / kBaud; }

using Tool = ccu::bench::WindowTool<QtSerialDevice>;

struct Timing {
  double wallSeconds = 0;  // from the press to the closing notice
  double handlerMs = 0;    // the press itself: how long the button handler holds the event loop
};

// Starts the operation from the event loop and runs the loop until the first notice; the timing
// when that notice is the expected one.
std::optional<Timing> Run(Tool& tool, const std::function<void()>& start, const std::string& expected,
                          std::string& got) {
  QEventLoop loop;
  Clock::time_point t0{}, t1{}, tHandler{};
  bool done = false;
  got.clear();
  tool.sink.onShow = [&](const Notice& n) {
    if (done) return;
    t1 = Clock::now();
    got = n.text;
    done = true;
    loop.quit();
  };
  QTimer::singleShot(0, [&] {
    t0 = Clock::now();
    start();  // a refusal is shown from inside it; the session runs the timer as it needs
    tHandler = Clock::now();
  });
  QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
  loop.exec();
  tool.sink.onShow = nullptr;
  if (!done) got = "(no notice within the guard time)";
  if (!done || got != expected) return std::nullopt;
  return Timing{std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(tHandler - t0).count()};
}

// Lets the event loop run for a while (the tick keeps going), e.g. between two operations.
void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

sim::Memory Pattern(int seed) {
  sim::Memory m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 29 + (i >> 7) * 3 + seed * 17);
  return m;
}

bool StoredImageIs(const std::string& configPath, const sim::Memory& m) {
  const StoredImage image = CheckStoredImage(ConfigIni(configPath).ReadMcuData(kChunkCount));
  if (image.badIndex >= 0) return false;
  for (int c = 0; c < kChunkCount; ++c) {
    if (!std::equal(image.chunks[c].begin(), image.chunks[c].end(), m.begin() + c * 128)) return false;
  }
  return true;
}

// A typical projector: codes of 7 to 10 bytes.
const CodeSet kCodes{"50 57 52 20 4F 4E 0D", "50 57 52 20 4F 46 46 0D", "53 4F 55 52 43 45 20 34 31 0D",
                     "53 4F 55 52 43 45 20 31 31 0D", "9600", "无校验"};

double TransferWireBytes() {
  double bytes = 0;
  std::vector<std::uint8_t> code;
  for (const std::string* text : {&kCodes.open, &kCodes.close, &kCodes.video, &kCodes.rgb}) {
    ParseCodeText(*text, code);
    bytes += 4 + code.size() + 5;  // request, then the 5-byte acknowledgement
  }
  return bytes + 6 + 5;  // the link frame and its acknowledgement
}

struct Series {
  std::vector<double> read, download, verified, transfer;
  std::vector<double> readPress, downloadPress, verifiedPress, transferPress;  // handler times, ms
  std::string failure;
};

void RunOnce(Tool& tool, sim::PtyServer& server, const std::string& configPath, int seed, Series& out) {
  std::string got;
  const sim::Memory image = Pattern(seed);
  server.Modify([&](sim::SimUnit& u) { u.SetMemory(image); });
  if (auto s = Run(tool, [&] { tool.session.StartMemoryRead(); }, "读取成功", got)) {
    if (!StoredImageIs(configPath, image)) out.failure = "read: Config.ini does not hold the unit's memory";
    out.read.push_back(s->wallSeconds);
    out.readPress.push_back(s->handlerMs);
  } else {
    out.failure = "read ended with: " + got;
    return;
  }
  Pause(50);

  sim::Memory erased;
  erased.fill(0xFF);
  // The download alone, then with its read-back, each onto an erased unit.
  for (const bool verify : {false, true}) {
    server.Modify([&](sim::SimUnit& u) { u.SetMemory(erased); });
    tool.session.Ops().SetVerifyAfterDownload(verify);
    const std::uint64_t requestsBefore = server.Snapshot().RequestCount();
    const char* what = verify ? "download with verify" : "download";
    if (auto s = Run(tool, [&] { tool.session.StartMemoryDownload(); }, "下载成功", got)) {
      if (server.Snapshot().memory() != image) out.failure = std::string(what) + ": the unit's memory is not the stored image";
      const std::uint64_t exchanges = server.Snapshot().RequestCount() - requestsBefore;
      if (exchanges != (verify ? 128u : 64u)) out.failure = std::string(what) + ": " + std::to_string(exchanges) + " exchanges";
      (verify ? out.verified : out.download).push_back(s->wallSeconds);
      (verify ? out.verifiedPress : out.downloadPress).push_back(s->handlerMs);
    } else {
      out.failure = std::string(what) + " ended with: " + got;
      return;
    }
    Pause(50);
  }

  // Another projector every other run (same lengths): the six keys really change, as when the user
  // sends new codes; unchanged keys would not be written at all.
  static int transfers = 0;
  CodeSet codes = kCodes;
  if (++transfers % 2) codes.open[0] = codes.close[0] = codes.video[0] = codes.rgb[0] = '6';
  if (auto s = Run(tool, [&] { tool.session.StartCodeTransfer(codes); }, "下载完毕", got)) {
    out.transfer.push_back(s->wallSeconds);
    out.transferPress.push_back(s->handlerMs);
  } else {
    out.failure = "transfer ended with: " + got;
    return;
  }
  Pause(50);
}

std::string MakeWorkDir() {
  // Config.ini lives beside the executable; keep it on that file system so its flushes cost the same.
  std::string pattern = QCoreApplication::applicationDirPath().toStdString() + "/bench-line-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  using ccu::kChunkCount;
  QCoreApplication app(argc, argv);
  const int runs = RunsFromEnv(5);

  const std::string dir = MakeWorkDir();
  if (dir.empty()) {
    Failed("line/*", "cannot make a work folder");
    return 1;
  }
  const std::string configPath = ccu::ConfigIniPath(dir + "/");

  ccu::sim::PtyServer server;
  server.Start();

  Tool tool(configPath);
  Series paced, bare;
  for (int r = 0; r < runs && paced.failure.empty() && bare.failure.empty(); ++r) {
    // Alternate the two lines so that both see the same state of the machine. The paced line is
    // taken down for the bare runs: it reads the unit's pty itself and would take the replies.
    for (Series* series : {&paced, &bare}) {
      std::unique_ptr<ccu::test::FaultyLine> line;
      std::string path = server.SlavePath();
      if (series == &paced) {
        line = std::make_unique<ccu::test::FaultyLine>(path, ccu::test::FaultyLineOptions{.paceRequests = true, .replyPieces = false});
        path = line->Path();
      }
      if (!tool.session.PortButton(path)) {
        series->failure = "cannot open " + path;
        break;
      }
      RunOnce(tool, server, configPath, r, *series);
      tool.session.PortButton(path);  // closes
      Pause(20);
    }
  }
  tool.timer.stop();
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);

  const double readBytes = kChunkCount * (6.0 + 135.0);
  const double downloadBytes = kChunkCount * (135.0 + 7.0);
  const double verifiedBytes = downloadBytes + readBytes;  // the download, then the read-back
  const double transferBytes = TransferWireBytes();
  const std::string n = "median of " + std::to_string(runs);
  auto note = [&](double wall, double wireBytes, const std::string& extra) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s; wall %.3f s, wire limit %.3f s%s", n.c_str(), wall, WireSeconds(wireBytes),
                  extra.c_str());
    return std::string(buf);
  };
  if (!paced.failure.empty()) Failed("line/paced", paced.failure);
  if (!bare.failure.empty()) Failed("line/bare_pty", bare.failure);
  if (!paced.read.empty()) {
    const double w = Median(paced.read);
    Report("line/memory_read [wall/wire]", w / WireSeconds(readBytes), "x", kTarget,
           note(w, readBytes, ""));
  }
  if (!paced.download.empty()) {
    const double w = Median(paced.download);
    Report("line/memory_download [wall/wire]", w / WireSeconds(downloadBytes), "x", kTarget,
           note(w, downloadBytes, ""));
  }
  if (!paced.verified.empty()) {
    const double w = Median(paced.verified);
    Report("line/memory_download_verify [wall/wire]", w / WireSeconds(verifiedBytes), "x", kTarget,
           note(w, verifiedBytes, ""));
  }
  if (!paced.transfer.empty()) {
    const double w = Median(paced.transfer);
    Report("line/code_transfer [wall/wire]", w / WireSeconds(transferBytes), "x", kTransferTarget,
           note(w, transferBytes, ""));
    // The press saves six keys in Config.ini, two flushes, while the first request is on the wire;
    // on a busy disk that alone moves the figure above.
    std::vector<double> afterPress;
    for (std::size_t i = 0; i < paced.transfer.size(); ++i) {
      afterPress.push_back(paced.transfer[i] - paced.transferPress[i] / 1000.0);
    }
    const double a = Median(afterPress);
    Info("line/code_transfer_after_the_press [wall/wire]", a / WireSeconds(transferBytes), "x",
         note(a, transferBytes, "; from the end of the button handler"));
  }
  // Every press on both lines: the handler's work does not depend on the line.
  auto press = [&](const char* what, std::vector<double> a, const std::vector<double>& b, const char* does) {
    a.insert(a.end(), b.begin(), b.end());
    if (!a.empty()) {
      Info(std::string("line/press/") + what + " [ms]", Median(a), "ms",
           "median of " + std::to_string(a.size()) + "; " + does);
    }
  };
  press("memory_read", paced.readPress, bare.readPress, "loads 64 requests, sends the first");
  press("memory_download", paced.downloadPress, bare.downloadPress,
        "checks the stored image in Config.ini, loads 64 frames, sends the first");
  press("memory_download_verify", paced.verifiedPress, bare.verifiedPress,
        "as the download; the read-back starts inside the tick of the last acknowledgement");
  press("code_transfer", paced.transferPress, bare.transferPress,
        "parses the codes, sends the first frame, saves six keys in Config.ini");

  if (!bare.read.empty()) {
    const double w = Median(bare.read);
    Info("line/bare_pty/memory_read [wall/wire]", w / WireSeconds(readBytes), "x", note(w, readBytes, ""));
  }
  if (!bare.download.empty()) {
    const double w = Median(bare.download);
    Info("line/bare_pty/memory_download [wall/wire]", w / WireSeconds(downloadBytes), "x",
         note(w, downloadBytes, "; requests not paced"));
  }
  if (!bare.verified.empty()) {
    const double w = Median(bare.verified);
    Info("line/bare_pty/memory_download_verify [wall/wire]", w / WireSeconds(verifiedBytes), "x",
         note(w, verifiedBytes, "; requests not paced"));
  }
  if (!bare.transfer.empty()) {
    const double w = Median(bare.transfer);
    Info("line/bare_pty/code_transfer [wall/wire]", w / WireSeconds(transferBytes), "x",
         note(w, transferBytes, "; requests not paced"));
  }
  return paced.failure.empty() && bare.failure.empty() ? 0 : 1;
}
