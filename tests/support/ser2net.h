// Debian's ser2net serving one device (a simulated unit's pseudo-terminal) on two loopback ports:
// RFC 2217 on one, raw TCP on the other. Each test starts its own on ports free at the time, so
// tests may run side by side. The YAML configuration and ser2net's log stay in the given folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scripted_server.h"

namespace ccu::test {

struct Ser2netOptions {
  // ser2net's own defaults: a reply is held back until the line has been quiet for a few
  // character times, and Nagle's algorithm is on. Off: each piece goes out as it comes.
  bool lowLatency = false;
};

// Whether some process listens on 127.0.0.1:port, from Linux's table of TCP sockets: a connection
// to find out would make ser2net open its device.
inline bool ListeningOnLoopback(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;
  }
  return false;
}

inline std::string Ser2netProgram() {
  for (const char* p : {"/usr/sbin/ser2net", "/usr/bin/ser2net"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

// ser2net on the YAML configuration config, its log into log; it ends with the process that
// started it, also when that one dies. The pid, or -1.
inline pid_t StartSer2net(const std::filesystem::path& config, const std::filesystem::path& log) {
  const std::string program = Ser2netProgram();
  const std::string logPath = log.string();
  const std::string configPath = config.string();
  // -d: in the foreground, the log on stdout; -u: no UUCP lock files, which need /var/lock.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("-d"), const_cast<char*>("-u"),
                             const_cast<char*>("-c"), const_cast<char*>(configPath.c_str()), nullptr};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec in a process with threads.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

class Ser2net {
 public:
  Ser2net(const std::string& device, const std::filesystem::path& folder, Ser2netOptions options = {})
      : device_(device), folder_(folder), options_(options) {
    if (Ser2netProgram().empty()) {
      throw std::runtime_error("ser2net is not installed (scripts/bootstrap.sh installs it)");
    }
    // Ports free a moment ago may be taken by a test beside this one before ser2net binds them.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (Start()) return;
      Kill();
    }
    throw std::runtime_error("ser2net did not start; see " + (folder_ / "ser2net.log").string());
  }
  ~Ser2net() { Kill(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  std::string Rfc2217Name() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port_); }
  std::string RawName() const { return "socket://127.0.0.1:" + std::to_string(rawPort_); }

  // As the server's machine losing power: every connection ends at once.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  bool Start() {
    rfc2217Port_ = UnusedPort();
    do {
      rawPort_ = UnusedPort();
    } while (rawPort_ == rfc2217Port_);
    const std::string tcp = options_.lowLatency ? "tcp(nodelay)" : "tcp";
    const std::string extra = options_.lowLatency ? "  options:\n    chardelay: false\n" : "";
    const std::filesystem::path config = folder_ / "ser2net.yaml";
    std::ofstream(config) << "connection: &unit-rfc2217\n"
                          << "  accepter: telnet(rfc2217)," << tcp << ",127.0.0.1," << rfc2217Port_ << "\n"
                          << "  connector: serialdev," << device_ << ",38400n81,local\n"
                          << extra << "connection: &unit-raw\n"
                          << "  accepter: " << tcp << ",127.0.0.1," << rawPort_ << "\n"
                          << "  connector: serialdev," << device_ << ",38400n81,local\n"
                          << extra;
    pid_ = StartSer2net(config, folder_ / "ser2net.log");
    if (pid_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (ListeningOnLoopback(rfc2217Port_) && ListeningOnLoopback(rawPort_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string device_;
  std::filesystem::path folder_;
  Ser2netOptions options_;
  pid_t pid_ = -1;
  std::uint16_t rfc2217Port_ = 0;
  std::uint16_t rawPort_ = 0;
};

}  // namespace ccu::test
