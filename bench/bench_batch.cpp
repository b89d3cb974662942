// ccu-cli batch over 16 simulated units, each on its own pseudo-terminal at the wire's pace, each
// a backup and a code transfer, against the same batch of one unit, side by side in one run: the
// whole run's wall time and the CPU time per unit, as ratios to the one unit. Then the peak memory
// of a batch of 10,000 rows against one of 16 rows, both with --jobs 16, each row a unit behind a
// network port of its own (socket://127.a.b.c:P, every address of the loopback net reaching one
// server of simulated units here); and how long ccu-cli takes to end after Ctrl-C during a read.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_process.h"
#include "sim/pty_server.h"
#include "sim/sim_unit.h"

// Times a command-line program as a child process and compares a batch over many units with a
// batch over one. The main function starts the simulated units, writes one manifest for each
// batch, then runs the two batches in turn. The first unit serves both batches, and the units stay
// up across the runs. Ratios are taken within each pair of runs and only then reduced to a median,
// so a slow spell that covers both runs of a pair largely cancels out.
extern char** environ;

namespace ccu::bench {
namespace {

namespace fs = std::filesystem;

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  double peakKb = 0;
  // Stays -1 when the spawn fails; the caller takes anything but 0 as a failed batch.
  int status = -1;
};

// Simulated units behind raw TCP: each connection its own unit, answering at once. Bound to every
// address so that each address of 127/8 is a port name of its own; a peer off the loopback is
// turned away.
class UnitServer {
 public:
  UnitServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0) {
      throw std::runtime_error("cannot listen");
    }
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~UnitServer() {
    stop_ = true;
    thread_.join();
    for (auto& [fd, unit] : clients_) ::close(fd);
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  void Serve() {
    std::uint8_t buf[4096];
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (auto& [fd, unit] : clients_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        sockaddr_in peer{};
        socklen_t n = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &n, SOCK_CLOEXEC);
        if (fd >= 0 && (ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
          ::close(fd);
        } else if (fd >= 0) {
          clients_.emplace(fd, std::make_unique<ccu::sim::SimUnit>());
        }
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        if (got <= 0) {
          ::close(fds[i].fd);
          clients_.erase(fds[i].fd);
          continue;
        }
        for (const auto& reply : clients_[fds[i].fd]->Feed({buf, static_cast<std::size_t>(got)})) {
          std::size_t off = 0;
          while (off < reply.size()) {
            const ssize_t put = ::write(fds[i].fd, reply.data() + off, reply.size() - off);
            if (put <= 0) break;
            off += static_cast<std::size_t>(put);
          }
        }
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::map<int, std::unique_ptr<ccu::sim::SimUnit>> clients_;
  std::thread thread_;
};

Run RunCli(const std::vector<std::string>& argv) {
  Run run;
  const auto t0 = Clock::now();
  const pid_t pid = SpawnChild(argv);
  if (pid < 0) return run;
  const ChildUse use = WaitChild(pid);
  run.wallMs = MillisSince(t0);
  run.cpuMs = use.cpuMs;
  run.peakKb = use.peakKb;
  run.status = use.status;
  return run;
}

// Milliseconds from SIGINT to the end of a ccu-cli read of a paced unit, sent once the read is
// under way; -1 when it did not start or end.
double StopMs(const std::string& cli, ccu::sim::PtyServer& unit, const std::string& file) {
  const std::size_t before = unit.Snapshot().RequestCount();
  const pid_t pid = SpawnChild({cli, "--port", unit.SlavePath(), "read", file});
  if (pid < 0) return -1;
  const auto t0 = Clock::now();
  while (unit.Snapshot().RequestCount() < before + 8 && MillisSince(t0) < 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto signalled = Clock::now();
  ::kill(pid, SIGINT);
  const int status = WaitChild(pid).status;
  const double ms = MillisSince(signalled);
  return status == 128 + SIGINT ? ms : -1;
}

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  const std::string cli = CliArgument(argc, argv);
  constexpr int kUnits = 16;
  const fs::path dir = fs::temp_directory_path() / ("ccu-bench-batch-" + std::to_string(::getpid()));
  fs::create_directories(dir / "backups");
  std::ofstream(dir / "codes.ini") << "[Option]\r\nOpen=A5 01\r\nClose=B6\r\nVideo=\r\nRgb=0D\r\nBaudRate=19200\r\nParity=2\r\n";

  std::vector<std::unique_ptr<ccu::sim::PtyServer>> units;
  for (int i = 0; i < kUnits; ++i) {
    units.push_back(std::make_unique<ccu::sim::PtyServer>());  // paced at 38400 baud
    units.back()->Start();
  }
  const auto manifest = [&](int count, const std::string& name) {
    std::ofstream out(dir / name);
    out << "room,port,backup,codes\n";
    for (int i = 0; i < count; ++i) {
      out << "room" << i << "," << units[static_cast<std::size_t>(i)]->SlavePath() << "," << (dir / "backups").string()
          << "," << (dir / "codes.ini").string() << "\n";
    }
    return (dir / name).string();
  };
  const std::string one = manifest(1, "one.csv");
  const std::string all = manifest(kUnits, "all.csv");

  const int runs = RunsFromEnv(5);
  std::vector<double> oneWall, allWall, oneCpu, allCpuPerUnit, wallRatio, cpuRatio;
  for (int r = 0; r < runs; ++r) {
    const Run a = RunCli({cli, "batch", one});
    const Run b = RunCli({cli, "batch", all});
    if (a.status != 0 || b.status != 0) {
      Failed("batch/16_units_wall [16 units/1 unit]", "a batch failed: exit " + std::to_string(a.status) + ", " +
                                                          std::to_string(b.status));
      fs::remove_all(dir);
      return 1;
    }
    oneWall.push_back(a.wallMs);
    allWall.push_back(b.wallMs);
    oneCpu.push_back(a.cpuMs);
    allCpuPerUnit.push_back(b.cpuMs / kUnits);
    wallRatio.push_back(b.wallMs / a.wallMs);
    cpuRatio.push_back(b.cpuMs / kUnits / a.cpuMs);
  }
  char note[200];
  std::snprintf(note, sizeof note, "median of %d; 16 units %.0f ms, one unit %.0f ms; a backup and a code transfer each",
                runs, Median(allWall), Median(oneWall));
  Report("batch/16_units_wall [16 units/1 unit]", Median(wallRatio), "x", 1.15, note);
  std::snprintf(note, sizeof note, "median of %d; per unit of 16: %.0f ms, one unit alone: %.0f ms (user + system)", runs,
                Median(allCpuPerUnit), Median(oneCpu));
  Report("batch/cpu_per_unit [in 16/alone]", Median(cpuRatio), "x", 1.0, note);

  // Memory by the units running, not the rows.
  {
    UnitServer server;
    const auto rows = [&](int count, const std::string& name) {
      std::ofstream out(dir / name);
      out << "room,port,codes,options\n";
      for (int i = 0; i < count; ++i) {
        out << "room" << i << ",socket://127." << (1 + i / 62500) << "." << (i / 250 % 250) << "." << (1 + i % 250)
            << ":" << server.Port() << "," << (dir / "codes.ini").string() << ",CheckBoxBuzzer=1\n";
      }
      return (dir / name).string();
    };
    const std::string few = rows(16, "few.csv");
    const std::string many = rows(10000, "many.csv");
    const int memoryRuns = RunsFromEnv(3);
    std::vector<double> fewKb, manyKb, memoryRatio, manyWall;
    for (int r = 0; r < memoryRuns; ++r) {
      const Run a = RunCli({cli, "batch", few, "--jobs", "16"});
      const Run b = RunCli({cli, "batch", many, "--jobs", "16"});
      if (a.status != 0 || b.status != 0) {
        Failed("batch/10000_rows_peak_memory [10000 rows/16 rows]",
               "a batch failed: exit " + std::to_string(a.status) + ", " + std::to_string(b.status));
        fs::remove_all(dir);
        return 1;
      }
      fewKb.push_back(a.peakKb);
      manyKb.push_back(b.peakKb);
      memoryRatio.push_back(b.peakKb / a.peakKb);
      manyWall.push_back(b.wallMs);
    }
    std::snprintf(note, sizeof note,
                  "median of %d; peak RSS 10000 rows %.1f MB, 16 rows %.1f MB, --jobs 16, a code transfer and "
                  "the options each; 10000 rows took %.0f s",
                  memoryRuns, Median(manyKb) / 1024, Median(fewKb) / 1024, Median(manyWall) / 1000);
    Report("batch/10000_rows_peak_memory [10000 rows/16 rows]", Median(memoryRatio), "x", 1.2, note);
  }

  // Ctrl-C during a read at the wire's pace.
  {
    std::vector<double> stops;
    for (int r = 0; r < RunsFromEnv(5) * 2; ++r) {
      const double ms = StopMs(cli, *units[0], (dir / "stopped.ini").string());
      if (ms < 0) {
        Failed("batch/ctrl_c_to_exit", "the read did not start or end as stopped");
        fs::remove_all(dir);
        return 1;
      }
      stops.push_back(ms);
    }
    std::snprintf(note, sizeof note, "median of %zu; worst %.0f ms; SIGINT once 8 chunks of a read are asked",
                  stops.size(), *std::max_element(stops.begin(), stops.end()));
    Report("batch/ctrl_c_to_exit", Median(stops), "ms", 200, note);
  }
  fs::remove_all(dir);
  return 0;
}
