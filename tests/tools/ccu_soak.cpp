// ccu-soak: many full memory reads and downloads in a row against the simulated unit, through the
// real port, receiver, queue, controller and Config.ini, with the unit's pacing off. Each cycle
// gives the unit a new image, reads it (it must end with "读取成功" and Config.ini must hold it),
// then gives the unit another one and downloads the stored image (it must end with "下载成功" and
// the unit must hold it again). Prints the resident memory after the warm-up and at the end.
//
//   ccu-soak                      1000 cycles (the full soak, on demand)
//   ccu-soak --cycles 20          the short form run by ctest
//
// Options: --cycles N, --warmup W (cycles before the first memory figure, default 10% of N, at least
// 1), --pause-us U (real time between ticks, default 200), --pacing (replies at line rate),
// --max-growth-kb K (fail when resident memory grows more than K KB after the warm-up; ignored in a
// build with AddressSanitizer, whose quarantine keeps freed memory on purpose).
// Exit status: 0 when every exchange ended as expected (and within the growth limit), 1 otherwise.
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/ini_file.h"
#include "link/qt/qt_serial_device.h"
#include "ops/session.h"
#include "sim/pty_server.h"
#include "tests/support/memory_images.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define CCU_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CCU_SOAK_ASAN 1
#endif
#endif

namespace {

constexpr int kMaxTicksPerExchange = 20000;

struct Sink : ccu::NoticeSink {
  std::vector<ccu::Notice> shown;
  void Show(const ccu::Notice& notice) override { shown.push_back(notice); }
};

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

ccu::sim::Memory Pattern(int seed) {
  ccu::sim::Memory m{};
  std::uint32_t x = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
  for (auto& b : m) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int cycles = 1000;
  int warmup = -1;
  int pauseUs = 200;
  bool pacing = false;
  long maxGrowthKb = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cycles" && i + 1 < argc) {
      cycles = std::atoi(argv[++i]);
    } else if (a == "--warmup" && i + 1 < argc) {
      warmup = std::atoi(argv[++i]);
    } else if (a == "--pause-us" && i + 1 < argc) {
      pauseUs = std::atoi(argv[++i]);
    } else if (a == "--pacing") {
      pacing = true;
    } else if (a == "--max-growth-kb" && i + 1 < argc) {
      maxGrowthKb = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: ccu-soak [--cycles N] [--warmup W] [--pause-us U] [--pacing] [--max-growth-kb K]\n");
      return 1;
    }
  }
  if (cycles < 1) cycles = 1;
  if (warmup < 0) warmup = std::max(1, cycles / 10);
  if (warmup >= cycles) warmup = cycles - 1;

  const ccu::test::TempDir folder("ccu-soak");
  const std::string config = folder.Path("Config.ini");

  ccu::sim::PtyServerOptions options;
  options.pacing = pacing;
  ccu::sim::PtyServer server(ccu::sim::SimUnit{}, std::move(options));
  server.Start();

  ccu::QtSerialDevice device;
  Sink sink;
  ccu::Session session(device, ccu::ConfigIni(config), &sink);
  if (!session.PortButton(server.SlavePath())) {
    std::fprintf(stderr, "ccu-soak: cannot open %s\n", server.SlavePath().c_str());
    return 1;
  }

  long failures = 0;
  long ticks = 0;
  // Runs one exchange to its end; true when it ended with exactly the expected box.
  const auto exchange = [&](void (ccu::Session::*start)(), const ccu::Notice& expected) {
    sink.shown.clear();
    (session.*start)();
    for (int i = 0; i < kMaxTicksPerExchange && (session.IsBusy() || sink.shown.empty()); ++i) {
      session.Tick();
      ++ticks;
      if (pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    }
    return sink.shown.size() == 1 && sink.shown[0] == expected && !session.IsBusy();
  };
  const auto report = [&](int cycle, const char* what) {
    ++failures;
    std::fprintf(stderr, "ccu-soak: cycle %d: %s", cycle, what);
    for (const auto& n : sink.shown) std::fprintf(stderr, " [%s|%s]", n.title.c_str(), n.text.c_str());
    std::fprintf(stderr, "\n");
  };

  const ccu::Notice readDone{"读取成功", "MCU 数据"};
  const ccu::Notice downloadDone{"下载成功", "MCU 数据"};
  long rssAfterWarmup = 0;
  long rssPeak = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const ccu::sim::Memory image = Pattern(2 * cycle);
    server.Modify([&](ccu::sim::SimUnit& u) { u.SetMemory(image); });
    if (!exchange(&ccu::Session::StartMemoryRead, readDone)) {
      report(cycle, "read did not end with its box:");
    } else {
      const ccu::IniFile ini(config);
      for (int i = 0; i < 64; ++i) {
        if (ini.ReadString("McuData", std::to_string(i), "") != ccu::test::HexOf(image, i)) {
          report(cycle, "Config.ini does not hold the image read");
          break;
        }
      }
    }
    server.Modify([&](ccu::sim::SimUnit& u) { u.SetMemory(Pattern(2 * cycle + 1)); });
    if (!exchange(&ccu::Session::StartMemoryDownload, downloadDone)) {
      report(cycle, "download did not end with its box:");
    } else if (server.Snapshot().memory() != image) {
      report(cycle, "the unit does not hold the image downloaded");
    }

    const long rss = ResidentKb();
    rssPeak = std::max(rssPeak, rss);
    if (cycle + 1 == warmup) rssAfterWarmup = rss;
    if ((cycle + 1) % 100 == 0) std::printf("cycle %d: resident %ld KB\n", cycle + 1, rss);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long rssEnd = ResidentKb();
  session.PortButton("");  // closes
  server.Stop();

  const long growth = rssEnd - rssAfterWarmup;
  std::printf("ccu-soak: %d cycles (%d reads, %d downloads, %ld ticks) in %.1f s, %ld failures\n", cycles, cycles,
              cycles, ticks, seconds, failures);
  std::printf("ccu-soak: resident memory after %d warm-up cycles %ld KB, at the end %ld KB (growth %ld KB, peak %ld KB)\n",
              warmup, rssAfterWarmup, rssEnd, growth, rssPeak);
  bool ok = failures == 0;
#ifdef CCU_SOAK_ASAN
  if (maxGrowthKb >= 0) std::printf("ccu-soak: growth limit not checked under AddressSanitizer\n");
#else
  if (maxGrowthKb >= 0 && growth > maxGrowthKb) {
    std::printf("ccu-soak: memory grew by %ld KB, more than the %ld KB allowed\n", growth, maxGrowthKb);
    ok = false;
  }
#endif
  return ok ? 0 : 1;
}
