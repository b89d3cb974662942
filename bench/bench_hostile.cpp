// ccu-cli's read through a network port under hostile servers on the loopback, beside the same read
// through a well-behaved one, in one run: the peak memory of the ccu-cli process (its maximum
// resident set, from wait4) against that of a normal read through ser2net, and the time to the
// outcome against the normal time-out of the same step plus one second. The normal time-outs are
// measured too, side by side: a server that accepts and says nothing (the open's 3 s), and one
// that sets the line and then answers nothing (the reply time-out). Also the time from SIGINT to
// the end of a read under a flood of zero bytes, and of an open under a flood of requests.
//
//   bench_hostile --cli PATH
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "bench/child_process.h"
#include "link/telnet_codec.h"
#include "sim/pty_server.h"
#include "tests/support/scripted_server.h"
#include "tests/support/ser2net.h"

extern char** environ;

namespace ccu::bench {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::ScriptedServer;
using namespace telnet;

constexpr double kMemoryTarget = 1.2;
constexpr double kSlackSeconds = 1.0;

struct Run {
  double seconds = 0;
  double peakKb = 0;
  int status = -1;
};

// Runs the command; with stopAfterMs, sends SIGINT then and measures from there.
Run Spawn(const std::vector<std::string>& argv, int stopAfterMs = -1) {
  Run run;
  auto t0 = Clock::now();
  const pid_t pid = SpawnChild(argv);
  if (pid < 0) return run;
  if (stopAfterMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
    t0 = Clock::now();
    ::kill(pid, SIGINT);
  }
  const ChildUse use = WaitChild(pid);
  run.seconds = MillisSince(t0) / 1000.0;
  run.peakKb = use.peakKb;
  run.status = use.status;
  return run;
}

const Bytes kGreeting = {kIac, kWill, kOptBinary, kIac, kDo, kOptBinary, kIac, kWill, kOptComPort};
const Bytes kHello = {kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDo, kOptComPort};
const Bytes kAcks = {kIac, kSb, kOptComPort, 101, 0, 0, 0x96, 0, kIac, kSe, kIac, kSb, kOptComPort, 102, 8, kIac, kSe,
                     kIac, kSb, kOptComPort, 103, 1, kIac, kSe, kIac, kSb, kOptComPort, 104, 1, kIac, kSe};
constexpr std::size_t kLineSettingsSize = 31;

void Handshake(int fd) {
  ScriptedServer::ReadFor(fd, kGreeting.size(), 2000);
  ScriptedServer::Send(fd, kHello);
  ScriptedServer::ReadFor(fd, kLineSettingsSize, 2000);
  ScriptedServer::Send(fd, kAcks);
}

// Until the client has gone, without reading a byte (or reading everything, when told).
void Linger(int fd, bool read, const std::atomic<bool>& quit) {
  while (!quit) {
    pollfd pfd{fd, static_cast<short>(POLLRDHUP | (read ? POLLIN : 0)), 0};
    if (::poll(&pfd, 1, 20) <= 0) continue;
    if ((pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return;
    std::uint8_t buf[4096];
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
  }
}

struct Hostile {
  const char* name;
  bool afterLine;  // the misbehaviour starts once the line is set (else in place of the handshake)
  std::function<void(int fd, const std::atomic<bool>& quit)> script;
};

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  const std::string cli = CliArgument(argc, argv);
  const int runs = RunsFromEnv(3);
  const fs::path dir = fs::temp_directory_path() / ("ccu-bench-hostile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "read.ini").string();
  const auto read = [&](const std::string& port, int stopAfterMs = -1) {
    fs::remove(file);
    return Spawn({cli, "--port", port, "read", file}, stopAfterMs);
  };

  // The normal read: the simulated unit behind ser2net.
  ccu::sim::PtyServerOptions options;
  options.pacing = false;
  ccu::sim::PtyServer unit(ccu::sim::SimUnit{}, std::move(options));
  unit.Start();
  std::unique_ptr<ccu::test::Ser2net> ser2net;
  try {
    ser2net = std::make_unique<ccu::test::Ser2net>(unit.SlavePath(), dir);
  } catch (const std::exception& e) {
    Failed("network_hostile/*", e.what());
    return 1;
  }

  std::atomic<bool> quit{false};
  const std::vector<Hostile> hostile = {
      {"do_echo_never_reading", false,
       [](int fd, const std::atomic<bool>& q) { ScriptedServer::Flood(fd, {kIac, kDo, kOptEcho}, q); }},
      {"nop_flood_in_place_of_the_handshake", false,
       [](int fd, const std::atomic<bool>& q) { ScriptedServer::Flood(fd, {kIac, 241}, q); }},
      {"do_echo_flood", true,
       [](int fd, const std::atomic<bool>& q) { ScriptedServer::Flood(fd, {kIac, kDo, kOptEcho}, q); }},
      {"nop_flood", true, [](int fd, const std::atomic<bool>& q) { ScriptedServer::Flood(fd, {kIac, 241}, q); }},
      {"zero_bytes_flood", true, [](int fd, const std::atomic<bool>& q) { ScriptedServer::Flood(fd, {0x00}, q); }},
      {"option_ping_pong_never_reading", true,
       [](int fd, const std::atomic<bool>& q) {
         ScriptedServer::Flood(fd, {kIac, kWill, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead}, q);
       }},
      {"never_reading", true, [](int fd, const std::atomic<bool>& q) { Linger(fd, false, q); }},
  };
  // The normal time-outs of the same steps.
  const Hostile silentOpen{"silent_server", false, [](int fd, const std::atomic<bool>& q) { Linger(fd, true, q); }};
  const Hostile silentUnit{"unit_not_answering", true, [](int fd, const std::atomic<bool>& q) { Linger(fd, true, q); }};

  const auto serve = [&](const Hostile& h) {
    return std::make_unique<ScriptedServer>([&quit, h](int fd) {
      if (h.afterLine) Handshake(fd);
      h.script(fd, quit);
    });
  };
  const auto port = [](const ScriptedServer& s) { return "rfc2217://127.0.0.1:" + std::to_string(s.Port()); };

  std::vector<double> normalKb, normalS, openS, replyS;
  std::vector<std::vector<double>> kb(hostile.size()), seconds(hostile.size());
  std::vector<double> stopMs, openStopMs;
  std::string failure;
  const auto silentOpenServer = serve(silentOpen);
  const auto silentUnitServer = serve(silentUnit);
  std::vector<std::unique_ptr<ScriptedServer>> servers;
  for (const Hostile& h : hostile) servers.push_back(serve(h));
  const auto zeroServer = serve(hostile[4]);

  for (int r = 0; r < runs && failure.empty(); ++r) {
    const Run normal = read(ser2net->Rfc2217Name());
    if (normal.status != 0) {
      failure = "the normal read through ser2net ended with status " + std::to_string(normal.status);
      break;
    }
    normalKb.push_back(normal.peakKb);
    normalS.push_back(normal.seconds);
    openS.push_back(read(port(*silentOpenServer)).seconds);
    replyS.push_back(read(port(*silentUnitServer)).seconds);
    for (std::size_t i = 0; i < hostile.size(); ++i) {
      const Run run = read(port(*servers[i]));
      kb[i].push_back(run.peakKb);
      seconds[i].push_back(run.seconds);
    }
    const Run stopped = read(port(*zeroServer), 500);
    stopMs.push_back(stopped.status == 128 + SIGINT ? stopped.seconds * 1000 : -1);
    const Run openStopped = read(port(*servers[0]), 500);
    openStopMs.push_back(openStopped.status == 128 + SIGINT ? openStopped.seconds * 1000 : -1);
  }
  quit = true;
  servers.clear();
  ser2net.reset();
  unit.Stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!failure.empty()) {
    Failed("network_hostile/*", failure);
    return 1;
  }

  const double normal = Median(normalKb);
  const std::string of = "median of " + std::to_string(runs);
  char note[240];
  std::snprintf(note, sizeof note, "%s; %.0f KB, %.2f s", of.c_str(), normal, Median(normalS));
  Info("network_hostile/normal_read/peak_memory [KB]", normal, "KB", note);
  Info("network_hostile/silent_server/open_time_out [s]", Median(openS), "s", of);
  Info("network_hostile/unit_not_answering/reply_time_out [s]", Median(replyS), "s", of);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const std::string name = std::string("network_hostile/") + hostile[i].name;
    std::snprintf(note, sizeof note, "%s; %.0f KB against %.0f KB for a normal read", of.c_str(), Median(kb[i]),
                  normal);
    Report(name + "/peak_memory [x normal read]", Median(kb[i]) / normal, "x", kMemoryTarget, note);
    const double reference = hostile[i].afterLine ? Median(replyS) : Median(openS);
    std::snprintf(note, sizeof note, "%s; the normal time-out of this step %.2f s + %.0f s", of.c_str(), reference,
                  kSlackSeconds);
    Report(name + "/outcome [s]", Median(seconds[i]), "s", reference + kSlackSeconds, note);
  }
  Report("network_hostile/zero_bytes_flood/sigint_to_exit [ms]", Median(stopMs), "ms", 200,
         of + "; SIGINT 0.5 s into the read; -1 when the exit status was not 130");
  Report("network_hostile/do_echo_never_reading/sigint_to_exit [ms]", Median(openStopMs), "ms", 200,
         of + "; SIGINT 0.5 s into the open; -1 when the exit status was not 130");
  return 0;
}
