/*
 * Relays bytes between a pseudo-terminal made for the tool and the unit's own device, delaying
 * only the tool-to-unit direction. Start opens both ends and launches Run, which cuts what the
 * tool wrote into pieces with due times, sleeps until the next is due or a byte arrives, and
 * passes replies straight back. The running thread alone uses the queue and the schedule; Stop
 * wakes it through an eventfd and joins it before closing the descriptors.
 */
#include "bench/paced_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "sim/pty_server.h"

namespace ccu::bench {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    // Both descriptors are non-blocking, so a full buffer shows as EAGAIN and is waited out below;
    // an error other than that or a signal drops the rest.
    if (w < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, 200) <= 0) return;  // nobody reads: the bytes are lost, as on a cable
  }
}

}  // namespace

PacedLine::PacedLine(std::string unitPath) : unitPath_(std::move(unitPath)) {}

PacedLine::~PacedLine() { Stop(); }

void PacedLine::Start() {
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B38400);
  cfsetospeed(&raw, B38400);
  // If a later step throws, what is already open stays in the members, and the destructor closes
  // it through Stop.
  if (openpty(&master_, &slaveKeep_, nullptr, &raw, nullptr) != 0) ThrowErrno("openpty");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) ThrowErrno("ptsname_r");
  toolPath_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slaveKeep_, F_SETFD, FD_CLOEXEC);

  unitFd_ = open(unitPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (unitFd_ < 0) ThrowErrno("open unit side");
  tcsetattr(unitFd_, TCSANOW, &raw);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) ThrowErrno("eventfd");
  thread_ = std::thread(&PacedLine::Run, this);
}

void PacedLine::Stop() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
    thread_.join();
  }
  // -1 marks a closed descriptor, so the destructor may call Stop again after an explicit call.
  for (int* fd : {&unitFd_, &master_, &slaveKeep_, &wake_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void PacedLine::Run() {
  std::vector<std::uint8_t> buffer(4096);
  while (true) {
    timespec ts{};
    const timespec* timeout = nullptr;
    if (!toUnit_.empty()) {
      // An overdue piece gives a zero wait, since ppoll rejects a negative one. With an empty
      // queue the timeout stays null and the thread sleeps until a descriptor is ready.
      const auto left = std::max(Clock::duration::zero(), toUnit_.front().due - Clock::now());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
      timeout = &ts;
    }
    pollfd fds[3] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}, {unitFd_, POLLIN, 0}};
    const int ready = ppoll(fds, 3, timeout, nullptr);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;

    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(master_, buffer.data(), buffer.size());
      if (n > 0) {
        // Each few bytes reach the unit when the line would have delivered them; the schedule runs
        // on from the last byte still on the wire.
        auto at = std::max(lineFree_, Clock::now());
        for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(sim::kPacedWriteBytes)) {
          const std::size_t len = std::min<std::size_t>(sim::kPacedWriteBytes, static_cast<std::size_t>(n - i));
          // A piece falls due when its last byte would have arrived: if pieces were 4 bytes, 10
          // bytes read at once would fall due after 4, 8 and 10 byte times.
          at += len * sim::kByteTime;
          toUnit_.push_back({at, std::vector<std::uint8_t>(buffer.begin() + i, buffer.begin() + i + len)});
        }
        lineFree_ = at;
      }
    }
    if (fds[2].revents & POLLIN) {
      const ssize_t n = read(unitFd_, buffer.data(), buffer.size());
      if (n > 0) WriteAll(master_, buffer.data(), static_cast<std::size_t>(n));
    }
    const auto now = Clock::now();
    while (!toUnit_.empty() && toUnit_.front().due <= now) {
      WriteAll(unitFd_, toUnit_.front().bytes.data(), toUnit_.front().bytes.size());
      toUnit_.pop_front();
    }
  }
}

}  // namespace ccu::bench
