// A faulty cable between the simulated unit and the tool: a pseudo-terminal of its own whose slave
// the tool opens. Requests go to the unit unchanged; the unit's reply frames are handed on one
// frame at a time in the pieces a plan makes of them (split, shortened, bits flipped, joined with
// another frame, noise added). Each piece is written only once the tool has read everything before
// it, so every piece reaches the tool in a poll of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ccu::test {

class FaultyLine {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // The pieces for the index-th reply frame (counted from 0 over the line's life). None: the frame
  // is held back (the plan may hand it on later, joined with another one).
  using Plan = std::function<std::vector<Bytes>(std::size_t index, const Bytes& frame)>;

  // A reply whose rest does not come within this is handed on as it is.
  static constexpr std::chrono::milliseconds kPartialFrameWait{100};
  // A piece the tool does not read within this is given up waiting for.
  static constexpr std::chrono::milliseconds kDrainWait{2000};

  explicit FaultyLine(const std::string& unitPath) {
    unit_ = ::open(unitPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (unit_ < 0) throw std::runtime_error("cannot open the unit's port " + unitPath);
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B38400);
    ::cfsetospeed(&raw, B38400);
    ::tcsetattr(unit_, TCSANOW, &raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty");
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = name;
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultyLine() {
    stop_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    thread_.join();
    for (int fd : {unit_, master_, slave_, wake_}) ::close(fd);
  }
  FaultyLine(const FaultyLine&) = delete;
  FaultyLine& operator=(const FaultyLine&) = delete;

  const std::string& Path() const { return path_; }
  void SetPlan(Plan plan) {
    std::lock_guard lock(mutex_);
    plan_ = std::move(plan);
  }
  std::size_t FramesSeen() const { return frames_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Run() {
    std::uint8_t buf[4096];
    Clock::time_point lastUnitByte = Clock::now();
    while (!stop_) {
      pollfd fds[3] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}, {unit_, POLLIN, 0}};
      const int timeout = pending_.empty() ? -1 : static_cast<int>(kPartialFrameWait.count());
      const int ready = ::poll(fds, 3, timeout);
      if (stop_) return;
      if (ready == 0) {
        if (Clock::now() - lastUnitByte >= kPartialFrameWait) Hand({pending_});
        pending_.clear();
        continue;
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) WriteAll(unit_, buf, static_cast<std::size_t>(n));
      }
      if (fds[2].revents & POLLIN) {
        const ssize_t n = ::read(unit_, buf, sizeof buf);
        if (n > 0) {
          pending_.insert(pending_.end(), buf, buf + n);
          lastUnitByte = Clock::now();
          Extract();
        }
      } else if (fds[2].revents & (POLLHUP | POLLERR)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the unit's cable is out: no spin
      }
    }
  }

  // Whole frames go through the plan; bytes in front of a start byte go on at once as they are.
  void Extract() {
    while (!pending_.empty() && !stop_) {
      if (pending_[0] != 0x7E) {
        std::size_t n = 1;
        while (n < pending_.size() && pending_[n] != 0x7E) ++n;
        Hand({Bytes(pending_.begin(), pending_.begin() + static_cast<long>(n))});
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
        continue;
      }
      if (pending_.size() < 3) return;
      const std::size_t total = pending_[1] + 256u * pending_[2] + 3;
      if (pending_.size() < total) return;
      const Bytes frame(pending_.begin(), pending_.begin() + static_cast<long>(total));
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(total));
      Plan plan;
      {
        std::lock_guard lock(mutex_);
        plan = plan_;
      }
      const std::size_t index = frames_++;
      Hand(plan ? plan(index, frame) : std::vector<Bytes>{frame});
    }
  }

  void Hand(const std::vector<Bytes>& pieces) {
    for (const Bytes& piece : pieces) {
      if (piece.empty() || stop_) continue;
      WriteAll(master_, piece.data(), piece.size());
      WaitUntilRead();
    }
  }

  void WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
    const auto deadline = Clock::now() + kDrainWait;
    while (n > 0 && !stop_ && Clock::now() < deadline) {
      const ssize_t w = ::write(fd, data, n);
      if (w > 0) {
        data += w;
        n -= static_cast<std::size_t>(w);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  // The pty hands bytes on in the background: two empty looks a little apart.
  void WaitUntilRead() {
    const auto deadline = Clock::now() + kDrainWait;
    int empty = 0;
    while (empty < 2 && !stop_ && Clock::now() < deadline) {
      int queued = 0;
      if (::ioctl(slave_, FIONREAD, &queued) != 0) return;
      empty = queued == 0 ? empty + 1 : 0;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  int unit_ = -1, master_ = -1, slave_ = -1, wake_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Plan plan_;
  Bytes pending_;
  std::atomic<std::size_t> frames_{0};
};

}  // namespace ccu::test
