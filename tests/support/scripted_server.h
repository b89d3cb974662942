// A TCP server on the loopback for the network device's tests: one connection at a time, each
// handed to a script on a thread of its own, which talks to it with plain blocking socket calls.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ccu::test {

// A loopback port that nothing listens on now (bound, read and let go).
inline std::uint16_t UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    throw std::runtime_error("no loopback port");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

class ScriptedServer {
 public:
  using Script = std::function<void(int fd)>;

  // backlog 0 and accept false: the server takes no connection at all, so that once one connection
  // fills its queue the next one is never answered.
  explicit ScriptedServer(Script script, bool accept = true, int backlog = 4) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, backlog) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      throw std::runtime_error("cannot listen on the loopback");
    }
    port_ = ntohs(a.sin_port);
    if (accept) thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t Port() const { return port_; }
  bool Stopping() const { return stop_; }

  // Reads what comes within ms, up to n bytes; fewer when the peer is quiet or gone.
  static std::vector<std::uint8_t> ReadFor(int fd, std::size_t n, int ms) {
    std::vector<std::uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
      std::uint8_t buf[512];
      const ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }
  static void Send(int fd, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // A hostile server's stream: pattern over and over, as fast as the client takes it, until quit
  // is set or the client goes; nothing is read. Every ~100 ms, when given, *peeked is set to what
  // the client has sent so far, looked at without being taken (the client's window stays shut).
  static void Flood(int fd, const std::vector<std::uint8_t>& pattern, const std::atomic<bool>& quit,
                    std::vector<std::uint8_t>* peeked = nullptr, std::atomic<std::uint64_t>* sent = nullptr) {
    std::vector<std::uint8_t> chunk;
    while (chunk.size() < 8192) chunk.insert(chunk.end(), pattern.begin(), pattern.end());
    std::size_t at = 0;  // where in the chunk the next send starts, so the pattern stays whole
    auto lastPeek = std::chrono::steady_clock::now();
    while (!quit) {
      if (peeked && std::chrono::steady_clock::now() - lastPeek > std::chrono::milliseconds(100)) {
        lastPeek = std::chrono::steady_clock::now();
        std::vector<std::uint8_t> buf(1 << 20);
        const ssize_t r = ::recv(fd, buf.data(), buf.size(), MSG_PEEK | MSG_DONTWAIT);
        if (r > 0) peeked->assign(buf.begin(), buf.begin() + r);
      }
      pollfd pfd{fd, POLLOUT, 0};
      if (::poll(&pfd, 1, 20) <= 0) continue;
      if ((pfd.revents & (POLLERR | POLLHUP)) != 0) return;
      const ssize_t r = ::send(fd, chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (r < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return;
      }
      at = (at + static_cast<std::size_t>(r)) % chunk.size();
      if (sent) *sent += static_cast<std::uint64_t>(r);
    }
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd pfd{listener_, POLLIN, 0};
      if (::poll(&pfd, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      script_(fd);
      ::close(fd);
    }
  }

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace ccu::test
