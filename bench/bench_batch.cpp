// ccu-cli batch over 16 simulated units, each on its own pseudo-terminal at the wire's pace, each
// a backup and a code transfer, against the same batch of one unit, side by side in one run: the
// whole run's wall time and the CPU time per unit, as ratios to the one unit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "sim/pty_server.h"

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
  // Stays -1 when the spawn fails; the caller takes anything but 0 as a failed batch.
  int status = -1;
};

Run RunCli(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // These pointers reach into the caller's strings, so argv must outlive the spawn; the null added
  // below ends the list.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto t0 = Clock::now();
  pid_t pid = -1;
  // posix_spawn does not search PATH, so a bare program name means a file in the current
  // directory.
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int st = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would add up all earlier runs
  // too.
  wait4(pid, &st, 0, &usage);
  run.wallMs = MillisSince(t0);
  // User plus system time in milliseconds: 1 s and 250000 us give 1250.
  run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  std::string cli = "ccu-cli";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--cli") cli = argv[i + 1];
  }
  constexpr int kUnits = 16;
  const fs::path dir = fs::temp_directory_path() / ("ccu-bench-batch-" + std::to_string(::getpid()));
  fs::create_directories(dir / "backups");
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // batch reads it.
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
    // 1.0 means 16 units take as long as one; strictly one after another they would come near 16.
    wallRatio.push_back(b.wallMs / a.wallMs);
    // With 3200 ms for the batch and 160 ms for the single unit: 3200 / 16 / 160 = 1.25.
    cpuRatio.push_back(b.cpuMs / kUnits / a.cpuMs);
  }
  char note[200];
  std::snprintf(note, sizeof note, "median of %d; 16 units %.0f ms, one unit %.0f ms; a backup and a code transfer each",
                runs, Median(allWall), Median(oneWall));
  Report("batch/16_units_wall [16 units/1 unit]", Median(wallRatio), "x", 1.15, note);
  std::snprintf(note, sizeof note, "median of %d; per unit of 16: %.0f ms, one unit alone: %.0f ms (user + system)", runs,
                Median(allCpuPerUnit), Median(oneCpu));
  Report("batch/cpu_per_unit [in 16/alone]", Median(cpuRatio), "x", 1.0, note);
  fs::remove_all(dir);
  return 0;
}
