// Child programs for the reliability tests: started with posix_spawn (safe beside the simulated
// unit's thread), their stdout read line by line against a deadline, killed or waited for.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ccu::test {

class ChildProcess {
 public:
  // argv[0] is a path. extraEnv entries (NAME=VALUE) are added to this process's environment.
  // stderr goes where ours goes unless mergeStderr.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                        bool mergeStderr = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (mergeStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const std::string& e : extraEnv) envStore.push_back(e);
    std::vector<char*> env;
    for (std::string& e : envStore) env.push_back(e.data());
    env.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    out_ = fds[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) ::close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of its stdout, or nothing at end of file or when the time is up.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        all_ += line + "\n";
        return line;
      }
      if (eof_) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) {
        eof_ = true;
      } else {
        buffer_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  // Reads lines until one starts with prefix; false at end of output or time-out.
  bool WaitFor(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const auto line = ReadLine(left);
      if (!line) return false;
      if (line->rfind(prefix, 0) == 0) return true;
    }
  }
  // Everything it wrote, up to its end or until the time is up.
  std::string Output(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadLine(left)) break;
    }
    return all_ + buffer_;
  }

  void Kill() { ::kill(pid_, SIGKILL); }
  void Signal(int sig) { ::kill(pid_, sig); }
  // The exit status once it has ended, or nothing when it is still running after the time is up
  // (it is then killed, so a hung child never outlives its test).
  std::optional<int> WaitAtMost(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int st = 0;
      const pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        waited_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      ::usleep(5000);
    }
    Kill();
    Wait();
    return std::nullopt;
  }
  // The exit status, or 128 + signal.
  int Wait() {
    if (waited_) return status_;
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_, all_;
  bool eof_ = false;
  bool waited_ = false;
  int status_ = -1;
};

// Qt's serial port lock file for a device (LCK..pts_7 for /dev/pts/7). A program killed with
// SIGKILL leaves it behind; its own user's next open takes it over as stale, another user cannot.
inline void RemoveStaleSerialLock(const std::string& devicePath, pid_t onlyOf = 0) {
  std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
  for (char& c : name) c = c == '/' ? '_' : c;
  for (const char* dir : {"/var/lock", "/tmp"}) {
    const std::string lock = std::string(dir) + "/LCK.." + name;
    std::ifstream in(lock);
    long pid = 0;
    if (!(in >> pid)) continue;
    const bool dead = pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if ((onlyOf != 0 && pid == onlyOf) || (onlyOf == 0 && dead)) ::unlink(lock.c_str());
  }
}

// The build directory the test runs from (for build/ccu-sim, build/ccu-config, build/ccu-drive).
inline std::filesystem::path BuildDir() {
  const char* dir = std::getenv("CCU_BUILD_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

}  // namespace ccu::test
