// A campus through serial device servers: ccu-cli batch over 128 simulated units, each on its own
// pseudo-terminal at the wire's pace behind Debian's ser2net on a socket:// loopback port, each a
// backup and a code transfer, against the same batch of one unit, side by side in one run (the
// runs alternate): the whole run's wall time, the CPU time per unit and the peak memory per unit,
// at 16 units too, so that a figure growing with the number of units shows. Then batch --check over
// 16 units (each unit's options and its image against the row's download) against one unit's read.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_process.h"
#include "sim/pty_server.h"
#include "tests/support/scripted_server.h"
#include "tests/support/ser2net.h"

extern char** environ;

namespace ccu::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kUnits = 128;
constexpr int kMiddle = 16;
constexpr int kCheckUnits = 16;

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  double peakKb = 0;  // the child's peak resident set
  int status = -1;
};

// The last run's table and messages, kept for a run that fails.
std::string g_log = "/dev/null";

Run RunCli(const std::vector<std::string>& argv) {
  Run run;
  const auto t0 = Clock::now();
  const pid_t pid = SpawnChild(argv, g_log);
  if (pid < 0) return run;
  const ChildUse use = WaitChild(pid);
  run.wallMs = MillisSince(t0);
  run.cpuMs = use.cpuMs;
  run.peakKb = use.peakKb;
  run.status = use.status;
  return run;
}

// One ser2net serving every unit's pty on a raw TCP port of its own, set for a request-and-reply
// protocol (no holding back of a reply, TCP_NODELAY).
class Servers {
 public:
  Servers(const std::vector<std::string>& devices, const fs::path& folder) {
    if (test::Ser2netProgram().empty()) {
      throw std::runtime_error("ser2net is not installed (scripts/bootstrap.sh installs it)");
    }
    const fs::path config = folder / "ser2net.yaml";
    {
      std::ofstream out(config);
      for (std::size_t i = 0; i < devices.size(); ++i) {
        std::uint16_t port = 0;
        // A port let go a moment ago may be handed out again.
        do {
          port = test::UnusedPort();
        } while (std::find(ports_.begin(), ports_.end(), port) != ports_.end());
        ports_.push_back(port);
        out << "connection: &unit" << i << "\n  accepter: tcp(nodelay),127.0.0.1," << ports_.back()
            << "\n  connector: serialdev," << devices[i] << ",38400n81,local\n  options:\n    chardelay: false\n";
      }
    }
    pid_ = test::StartSer2net(config, folder / "ser2net.log");
    // Every accepter is up once the last port listens.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && Clock::now() < deadline && !test::ListeningOnLoopback(ports_.back())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Servers() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string Name(std::size_t i) const { return "socket://127.0.0.1:" + std::to_string(ports_[i]); }

 private:
  std::vector<std::uint16_t> ports_;
  pid_t pid_ = -1;
};

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  const std::string cli = CliArgument(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("ccu-bench-fleet-" + std::to_string(::getpid()));
  fs::create_directories(dir / "backups");
  g_log = (dir / "last-run.log").string();
  std::ofstream(dir / "codes.ini") << "[Option]\r\nOpen=A5 01\r\nClose=B6\r\nVideo=0D\r\nRgb=0E\r\nBaudRate=19200\r\nParity=2\r\n";

  std::vector<std::unique_ptr<ccu::sim::PtyServer>> units;
  std::vector<std::string> devices;
  for (int i = 0; i < kUnits; ++i) {
    units.push_back(std::make_unique<ccu::sim::PtyServer>());  // paced at 38400 baud
    units.back()->Start();
    devices.push_back(units.back()->SlavePath());
  }
  int status = 0;
  {
    Servers servers(devices, dir);
    const auto manifest = [&](int count, const std::string& name, const std::string& header,
                              const std::string& cells) {
      std::ofstream out(dir / name);
      out << header << "\n";
      for (int i = 0; i < count; ++i) out << "room" << i << "," << servers.Name(static_cast<std::size_t>(i)) << "," << cells << "\n";
      return (dir / name).string();
    };
    const std::string work = (dir / "backups").string() + "," + (dir / "codes.ini").string();
    const std::string one = manifest(1, "one.csv", "room,port,backup,codes", work);
    const std::string middle = manifest(kMiddle, "middle.csv", "room,port,backup,codes", work);
    const std::string all = manifest(kUnits, "all.csv", "room,port,backup,codes", work);

    const int runs = RunsFromEnv(3);
    std::vector<double> oneWall, allWall, wallRatio, cpuRatio, cpuMiddleRatio, onePeak, allPeak, perUnitKb, middlePerUnitKb;
    std::vector<double> oneCpu, allCpu;
    for (int r = 0; r < runs && status == 0; ++r) {
      const Run a = RunCli({cli, "batch", one});
      const Run m = RunCli({cli, "batch", middle});
      const Run b = RunCli({cli, "batch", all});
      if (a.status != 0 || m.status != 0 || b.status != 0) {
        Failed("fleet/128_units_wall [128 units/1 unit]", "a batch failed: exit " + std::to_string(a.status) + ", " +
                                                             std::to_string(m.status) + ", " + std::to_string(b.status));
        status = 1;
        break;
      }
      oneWall.push_back(a.wallMs);
      allWall.push_back(b.wallMs);
      wallRatio.push_back(b.wallMs / a.wallMs);
      oneCpu.push_back(a.cpuMs);
      allCpu.push_back(b.cpuMs / kUnits);
      cpuRatio.push_back(b.cpuMs / kUnits / a.cpuMs);
      cpuMiddleRatio.push_back((b.cpuMs / kUnits) / (m.cpuMs / kMiddle));
      onePeak.push_back(a.peakKb);
      allPeak.push_back(b.peakKb);
      // What each unit past the first adds to the peak, at 16 and at 128.
      perUnitKb.push_back((b.peakKb - a.peakKb) / (kUnits - 1));
      middlePerUnitKb.push_back((m.peakKb - a.peakKb) / (kMiddle - 1));
    }
    if (status == 0) {
      char note[240];
      std::snprintf(note, sizeof note, "median of %d; 128 units %.0f ms, one unit %.0f ms; a backup and a code transfer each, socket:// through ser2net",
                    runs, Median(allWall), Median(oneWall));
      Report("fleet/128_units_wall [128 units/1 unit]", Median(wallRatio), "x", 1.10, note);
      std::snprintf(note, sizeof note, "median of %d; per unit of 128: %.1f ms, one unit alone: %.1f ms (user + system)", runs,
                    Median(allCpu), Median(oneCpu));
      Report("fleet/cpu_per_unit [in 128/alone]", Median(cpuRatio), "x", 1.0, note);
      Info("fleet/cpu_per_unit [in 128/in 16]", Median(cpuMiddleRatio), "x", "median; 1 or below: not growing with the units");
      std::snprintf(note, sizeof note, "median of %d; peak RSS 128 units %.1f MB, one unit %.1f MB; at 16 units %.0f KB a unit",
                    runs, Median(allPeak) / 1024, Median(onePeak) / 1024, Median(middlePerUnitKb));
      Info("fleet/peak_memory_per_added_unit [128 units]", Median(perUnitKb), "KB", note);
    }

    if (status == 0) {
      // The check reads each unit's options and its whole image, as one unit's read reads it.
      const std::string image = (dir / "image.ini").string();
      if (RunCli({cli, "--port", servers.Name(0), "read", image}).status != 0) {
        Failed("fleet/check_16_units [check 16/read 1]", "reading the reference image failed");
        status = 1;
      }
      const std::string check = manifest(kCheckUnits, "check.csv", "room,port,options,download",
                                         "CheckBoxBuzzer=0," + image);
      std::vector<double> ratio, checkWall, readWall;
      for (int r = 0; r < runs && status == 0; ++r) {
        const Run read = RunCli({cli, "--port", servers.Name(0), "read", (dir / "again.ini").string()});
        const Run all16 = RunCli({cli, "batch", "--check", check});
        // Every simulated unit holds the same blank memory; exit 1 (differs) is a check that ran.
        if (read.status != 0 || (all16.status != 0 && all16.status != 1)) {
          Failed("fleet/check_16_units [check 16/read 1]", "exit " + std::to_string(read.status) + ", " +
                                                               std::to_string(all16.status));
          status = 1;
          break;
        }
        readWall.push_back(read.wallMs);
        checkWall.push_back(all16.wallMs);
        ratio.push_back(all16.wallMs / read.wallMs);
      }
      if (status == 0) {
        char note[200];
        std::snprintf(note, sizeof note, "median of %d; check of 16 units %.0f ms, one unit's read %.0f ms", runs,
                      Median(checkWall), Median(readWall));
        Report("fleet/check_16_units [check 16/read 1]", Median(ratio), "x", 1.10, note);
      }
    }
  }
  units.clear();
  if (status == 0) {
    fs::remove_all(dir);
  } else {
    std::fprintf(stderr, "bench_fleet: the failed run's output is in %s\n", g_log.c_str());
  }
  return status;
}
