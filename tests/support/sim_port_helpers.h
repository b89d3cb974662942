// The tool's end of the simulated unit's pseudo-terminal, in plain POSIX: open, write a request,
// read a reply against a deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ccu::sim::test {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A reply that is coming at all comes well within this (the slowest is 135 bytes paced, ~35 ms).
inline constexpr milliseconds kReplyWait{3000};

inline Bytes Request(std::uint8_t command, const Bytes& payload = {}) {
  const std::size_t length = payload.size() + 1;
  Bytes frame{0x75, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), command};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

inline Bytes ReadChunkRequest(std::uint16_t index) {
  return Request(0xFD, {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)});
}

inline Bytes WriteChunkRequest(std::uint16_t index, const Bytes& data) {
  Bytes payload{static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  std::uint8_t sum = 0;
  for (auto b : data) sum = static_cast<std::uint8_t>(sum + b);
  payload.insert(payload.end(), data.begin(), data.end());
  payload.push_back(sum);
  return Request(0xFB, payload);
}

// Raw 8N1 at 38400, as the tool sets its port. -1 when it cannot be opened.
inline int OpenPort(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

inline bool WriteAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until n bytes came, the port failed, or the time is up; gives what came.
inline Bytes ReadBytes(int fd, std::size_t n, milliseconds timeout = kReplyWait) {
  Bytes got;
  const auto deadline = Clock::now() + timeout;
  while (got.size() < n) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    std::uint8_t buf[512];
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r < 0 && errno == EAGAIN) continue;
    if (r <= 0) break;
    got.insert(got.end(), buf, buf + r);
  }
  return got;
}

inline Bytes Exchange(int fd, const Bytes& request, std::size_t replySize, milliseconds timeout = kReplyWait) {
  if (!WriteAll(fd, request)) return {};
  return ReadBytes(fd, replySize, timeout);
}

// True when the port fails (hang-up, read error or end of file) before the time is up.
inline bool WaitForHangUp(int fd, milliseconds timeout = kReplyWait) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    std::uint8_t buf[64];
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r == 0 || (r < 0 && errno != EAGAIN)) return true;
  }
}

}  // namespace ccu::sim::test
