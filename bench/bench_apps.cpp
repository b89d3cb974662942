// The tool as a user runs it, as a process: its start-up time and peak memory against the minimal
// Qt Widgets program (bench/minimal_window.cpp) showing one label in the same Chinese font, in
// alternating runs; and its wake-ups and CPU time while it sits idle with the port open to an idle
// ccu-sim, beside the minimal window running a bare 10 ms timer. Under Qt's offscreen platform and,
// when Xvfb is installed, under an X server of our own.
//
//   bench_apps --tool ccu-config --minimal minimal_window --sim ccu-sim [--startup] [--idle]
//
// BENCH_RUNS: start-up runs of each program (default 10). BENCH_IDLE_SECONDS (default 60) and
// BENCH_IDLE_RUNS (default 3): the idle measurement window and how many rounds of it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"

extern char** environ;

namespace ccu::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kStartupTarget = 1.2;       // against the minimal window with a Chinese label
constexpr double kMemoryTarget = 1.2;
constexpr double kIdleTargetPercent = 0.05;  // of a core
constexpr double kIdleTargetWakeups = 2.0;   // a second
constexpr int kSettleMs = 3000;  // start-up and the port click are over by then
constexpr int kSampleMs = 500;   // how often the idle processes' threads are read

int EnvInt(const char* name, int fallback) {
  if (const char* s = std::getenv(name)) {
    const int n = std::atoi(s);
    if (n > 0) return n;
  }
  return fallback;
}

struct Platform {
  std::string name;                // "offscreen" or "xvfb"
  std::map<std::string, std::string> env;
};

std::string g_logDir;

// Starts argv with the environment changed by env; stdout to outFd (or the log), stderr to the log.
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int outFd,
            const std::string& logName) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      all.erase(k);
    } else {
      all[k] = v;
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argsCopy = args;
  for (auto& s : argsCopy) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string log = g_logDir + "/" + logName + ".log";
  posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

struct Ended {
  bool ok = false;   // exited with status 0
  double wallMs = 0;
  double maxRssMb = 0;
};

Ended WaitFor(pid_t pid, Clock::time_point t0) {
  int status = 0;
  rusage ru{};
  Ended e;
  if (wait4(pid, &status, 0, &ru) != pid) return e;
  e.wallMs = MillisSince(t0);
  e.maxRssMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  e.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return e;
}

// Reads one line from fd within the time limit.
std::optional<std::string> ReadLine(int fd, int timeoutMs) {
  std::string line;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

// An X server of our own, so that only the programs measured are its clients.
class Xvfb {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                 {}, -1, "xvfb");
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return false;
    }
    const auto line = ReadLine(fds[0], 10000);
    close(fds[0]);
    if (!line || line->empty()) return false;
    display_ = ":" + *line;
    return true;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A running ccu-sim and the port it serves.
class Sim {
 public:
  bool Start(const std::string& exe, const std::string& memoryFile) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = Spawn({exe, "--memory", memoryFile}, {}, fds[1], "ccu-sim");
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return false;
    }
    const auto line = ReadLine(fds[0], 10000);
    close(fds[0]);
    if (!line) return false;
    path_ = *line;
    return !path_.empty();
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// What a process's threads have used, thread by thread: nanoseconds on a core (schedstat) and
// context switches, voluntary or not, each one a wake-up that ended. A thread's counts leave /proc
// with it, so the ledger is sampled through the window and keeps each thread's last figures: a
// thread that exits (Qt's idle pool threads do after 30 s) loses at most what it did after the last
// sample, its exit.
class ThreadLedger {
 public:
  explicit ThreadLedger(pid_t pid) : pid_(pid) {}

  // False when no thread could be read: the process has gone.
  bool Sample() {
    std::error_code ec;
    bool any = false;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      Use use;
      std::ifstream sched(task.path() / "schedstat");
      if (!(sched >> use.ns)) continue;
      std::ifstream status(task.path() / "status");
      for (std::string line; std::getline(status, line);) {
        for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
          if (line.rfind(key, 0) == 0) use.switches += std::stod(line.substr(std::strlen(key)));
        }
      }
      last_[std::stol(task.path().filename().string())] = use;
      any = true;
    }
    return any;
  }
  bool StartWindow() {
    const bool ok = Sample();
    base_ = last_;
    return ok;
  }
  double CpuSeconds() const { return Since(&Use::ns) / 1e9; }
  double Switches() const { return Since(&Use::switches); }

 private:
  struct Use {
    double ns = 0;
    double switches = 0;
  };
  double Since(double Use::*field) const {
    double sum = 0;
    for (const auto& [tid, use] : last_) {
      const auto base = base_.find(tid);
      sum += use.*field - (base == base_.end() ? 0.0 : base->second.*field);
    }
    return sum;
  }

  pid_t pid_;
  std::map<long, Use> last_, base_;
};

bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code ec2;
    if (fs::read_symlink(e.path(), ec2) == path) return true;
  }
  return false;
}

void Startup(const std::string& tool, const std::string& minimal, const std::vector<Platform>& platforms) {
  const int runs = RunsFromEnv(10);
  for (const Platform& p : platforms) {
    // Both end right after the first paint of their window.
    const std::vector<std::string> toolArgs{tool, "--exit-after-ms", "0"};
    const std::vector<std::string> minArgs{minimal, "--exit-after-ms", "0"};
    auto once = [&](const std::vector<std::string>& args, const std::string& log) {
      const auto t0 = Clock::now();
      const pid_t pid = Spawn(args, p.env, -1, log);
      if (pid < 0) return Ended{};
      return WaitFor(pid, t0);
    };
    // One of each first, not counted: libraries and fonts into the page cache.
    once(toolArgs, "startup-tool-" + p.name);
    once(minArgs, "startup-minimal-" + p.name);

    // The same yardstick with one label of Chinese text: what the fonts alone cost, since the empty
    // window draws no text and so never loads fontconfig or a font. For the analysis, not a target.
    const std::vector<std::string> labelArgs{minimal, "--exit-after-ms", "0", "--label", "中控 读取所有数据"};
    once(labelArgs, "startup-label-" + p.name);

    std::vector<double> toolMs, minMs, labelMs, toolMb, minMb, labelMb, timeRatio, memRatio, labelTime, labelMem;
    bool ok = true;
    for (int r = 0; r < runs && ok; ++r) {
      // Alternating, and the order turned round every other round, so drift falls on all alike.
      Ended a, b, c;
      if (r % 2 == 0) {
        a = once(toolArgs, "startup-tool-" + p.name);
        b = once(minArgs, "startup-minimal-" + p.name);
        c = once(labelArgs, "startup-label-" + p.name);
      } else {
        c = once(labelArgs, "startup-label-" + p.name);
        b = once(minArgs, "startup-minimal-" + p.name);
        a = once(toolArgs, "startup-tool-" + p.name);
      }
      if (!a.ok || !b.ok || !c.ok) {
        ok = false;
        Failed("startup/" + p.name, std::string(!a.ok ? "ccu-config" : "minimal_window") +
                                        " did not exit cleanly; see " + g_logDir + "/startup-*-" + p.name + ".log");
        break;
      }
      toolMs.push_back(a.wallMs);
      minMs.push_back(b.wallMs);
      labelMs.push_back(c.wallMs);
      toolMb.push_back(a.maxRssMb);
      minMb.push_back(b.maxRssMb);
      labelMb.push_back(c.maxRssMb);
      timeRatio.push_back(a.wallMs / b.wallMs);
      memRatio.push_back(a.maxRssMb / b.maxRssMb);
      labelTime.push_back(a.wallMs / c.wallMs);
      labelMem.push_back(a.maxRssMb / c.maxRssMb);
    }
    if (!ok) continue;
    char note[240];
    std::snprintf(note, sizeof note,
                  "median of %d rounds; ccu-config %.0f ms, minimal with a Chinese label %.0f ms (exec to exit right "
                  "after first paint)",
                  runs, Median(toolMs), Median(labelMs));
    Report("startup/" + p.name + "/time [ccu-config/minimal+label]", Median(labelTime), "x", kStartupTarget, note);
    std::snprintf(note, sizeof note, "median of %d rounds; ccu-config %.1f MB, minimal with a Chinese label %.1f MB (ru_maxrss)",
                  runs, Median(toolMb), Median(labelMb));
    Report("startup/" + p.name + "/peak_memory [ccu-config/minimal+label]", Median(labelMem), "x", kMemoryTarget, note);
    std::snprintf(note, sizeof note, "same rounds; the empty minimal window, no text, no font loaded: %.0f ms", Median(minMs));
    Info("startup/" + p.name + "/time [ccu-config/minimal]", Median(timeRatio), "x", note);
    std::snprintf(note, sizeof note, "same rounds; the empty minimal window %.1f MB", Median(minMb));
    Info("startup/" + p.name + "/peak_memory [ccu-config/minimal]", Median(memRatio), "x", note);
  }
}

void Idle(const std::string& tool, const std::string& minimal, const std::string& simExe,
          const std::vector<Platform>& platforms) {
  const int seconds = EnvInt("BENCH_IDLE_SECONDS", 60);
  const int rounds = EnvInt("BENCH_IDLE_RUNS", 3);
  const std::string lifeMs = std::to_string((seconds + 30) * 1000 + kSettleMs);  // a safety net only
  std::map<std::string, std::vector<double>> toolShare, timerShare, toolWakeups, timerWakeups;
  std::map<std::string, std::string> failure;

  for (int round = 0; round < rounds; ++round) {
    // All platforms at once: CPU time is per process, and the round takes one window, not two.
    struct Running {
      const Platform* p = nullptr;
      std::unique_ptr<Sim> sim;
      pid_t tool = -1, timer = -1;
      std::unique_ptr<ThreadLedger> toolUse, timerUse;
    };
    std::vector<Running> running;
    for (const Platform& p : platforms) {
      Running r;
      r.p = &p;
      r.sim = std::make_unique<Sim>();
      if (!r.sim->Start(simExe, g_logDir + "/idle-unit-" + p.name + ".bin")) {
        failure[p.name] = "ccu-sim did not start";
        continue;
      }
      r.tool = Spawn({tool, "--port", r.sim->Path(), "--click", "Button2", "--exit-after-ms", lifeMs}, p.env, -1,
                     "idle-tool-" + p.name);
      r.timer = Spawn({minimal, "--timer-ms", "10"}, p.env, -1, "idle-minimal-" + p.name);
      r.toolUse = std::make_unique<ThreadLedger>(r.tool);
      r.timerUse = std::make_unique<ThreadLedger>(r.timer);
      running.push_back(std::move(r));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    const auto t0 = Clock::now();
    for (Running& r : running) {
      if (!HasOpen(r.tool, r.sim->Path())) failure[r.p->name] = "ccu-config did not open the port " + r.sim->Path();
      if (!r.toolUse->StartWindow() || !r.timerUse->StartWindow()) failure[r.p->name] = "no schedstat in /proc";
    }
    const auto end = t0 + std::chrono::seconds(seconds);
    bool gone = false;
    while (Clock::now() < end) {
      std::this_thread::sleep_until(std::min(end, Clock::now() + std::chrono::milliseconds(kSampleMs)));
      for (Running& r : running) {
        gone |= !r.toolUse->Sample();
        r.timerUse->Sample();
      }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    for (Running& r : running) {
      if (gone) failure[r.p->name] = "ccu-config ended before the measurement did";
      if (failure.count(r.p->name) == 0) {
        if (!HasOpen(r.tool, r.sim->Path())) failure[r.p->name] = "ccu-config closed the port";
        toolShare[r.p->name].push_back(100.0 * r.toolUse->CpuSeconds() / wall);
        timerShare[r.p->name].push_back(100.0 * r.timerUse->CpuSeconds() / wall);
        toolWakeups[r.p->name].push_back(r.toolUse->Switches() / wall);
        timerWakeups[r.p->name].push_back(r.timerUse->Switches() / wall);
      }
      for (pid_t pid : {r.tool, r.timer}) {
        if (pid > 0) {
          kill(pid, SIGTERM);
          waitpid(pid, nullptr, 0);
        }
      }
    }
  }
  for (const Platform& p : platforms) {
    if (failure.count(p.name)) {
      Failed("idle/" + p.name, failure[p.name] + "; see " + g_logDir + "/idle-*-" + p.name + ".log");
      continue;
    }
    const double toolPct = Median(toolShare[p.name]);
    const double timerPct = Median(timerShare[p.name]);
    const double toolWake = Median(toolWakeups[p.name]);
    const double timerWake = Median(timerWakeups[p.name]);
    char note[200];
    std::snprintf(note, sizeof note,
                  "median of %d rounds of %d s; port open to an idle ccu-sim; context switches of all threads", rounds,
                  seconds);
    Report("idle/" + p.name + "/ccu-config_wakeups [per s]", toolWake, "/s", kIdleTargetWakeups, note);
    std::snprintf(note, sizeof note, "median of %d rounds of %d s; port open to an idle ccu-sim", rounds, seconds);
    Report("idle/" + p.name + "/ccu-config_cpu [% of a core]", toolPct, "%", kIdleTargetPercent, note);
    std::snprintf(note, sizeof note, "same rounds; minimal window with a 10 ms timer doing nothing");
    Info("idle/" + p.name + "/bare_10ms_timer_wakeups [per s]", timerWake, "/s", note);
    std::snprintf(note, sizeof note, "same rounds; minimal window with a 10 ms timer doing nothing; ccu-config/it %.2f",
                  timerPct > 0 ? toolPct / timerPct : 0.0);
    Info("idle/" + p.name + "/bare_10ms_timer_cpu [% of a core]", timerPct, "%", note);
  }
}

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  std::string tool, minimal, sim;
  bool startup = false, idle = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tool" && i + 1 < argc) tool = argv[++i];
    else if (a == "--minimal" && i + 1 < argc) minimal = argv[++i];
    else if (a == "--sim" && i + 1 < argc) sim = argv[++i];
    else if (a == "--startup") startup = true;
    else if (a == "--idle") idle = true;
  }
  if (!startup && !idle) startup = idle = true;
  if (tool.empty() || minimal.empty() || (idle && sim.empty())) {
    std::fprintf(stderr, "usage: bench_apps --tool ccu-config --minimal minimal_window --sim ccu-sim [--startup] [--idle]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);

  std::string logs = (fs::temp_directory_path() / "ccu-bench-apps-XXXXXX").string();
  if (!mkdtemp(logs.data())) return 1;
  g_logDir = logs;
  // Qt wants a private runtime folder; without one it warns on every start, in both programs alike.
  const std::string runtime = logs + "/runtime";
  mkdir(runtime.c_str(), 0700);

  std::vector<Platform> platforms;
  platforms.push_back({"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runtime}}});
  Xvfb xvfb;
  if (xvfb.Start()) {
    platforms.push_back({"xvfb", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb.Display()}, {"XDG_RUNTIME_DIR", runtime},
                                  {"WAYLAND_DISPLAY", ""}}});
  } else {
    Info("xvfb", 0, "-", "Xvfb did not start: offscreen figures only");
  }

  if (startup) Startup(tool, minimal, platforms);
  if (idle) Idle(tool, minimal, sim, platforms);
  std::fprintf(stderr, "bench_apps: logs in %s\n", logs.c_str());
  return 0;
}
