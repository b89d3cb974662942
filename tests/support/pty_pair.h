// A pseudo-terminal pair for tests: the slave's path is what the tool opens, the master is the
// unit's end of the cable. The test keeps its own slave descriptor, so it can read the line
// settings and the slave stays in place while the tool opens and closes it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ccu::test {

class PtyPair {
 public:
  // The slave starts raw at 9600 baud with two stop bits, so a test sees what an open changed.
  PtyPair() {
    termios tio{};
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
    Init(tio);
  }
  explicit PtyPair(const termios& slaveSettings) { Init(slaveSettings); }
  ~PtyPair() {
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& SlaveName() const { return name_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  // The unit vanishes: the slave side sees a hang-up.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  termios SlaveSettings() const {
    termios tio{};
    ::tcgetattr(slave_, &tio);
    return tio;
  }

  // What the unit sends.
  bool Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // What the tool sent: waits until n bytes have come or the time is up, and returns what came.
  std::vector<std::uint8_t> Receive(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::vector<std::uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd pfd{master_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0 || !(pfd.revents & POLLIN)) break;
      std::uint8_t buf[4096];
      const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

 private:
  void Init(termios tio) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &tio, nullptr) != 0) {
      master_ = slave_ = -1;
      return;
    }
    name_ = name;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

}  // namespace ccu::test
