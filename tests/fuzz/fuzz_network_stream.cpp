// The network port's byte path as it runs: a server of the fuzzer's choosing on a fake connection,
// a fake clock, and the tool's calls (poll, discard, read, write) in between. The input is a script:
// its first byte picks RFC 2217 or raw TCP; then each step is an operation byte and its argument:
//   0 the server sends the next n input bytes      1 the clock moves on n x 10 ms
//   2 a poll (Pull)                                 3 a purge (Discard)
//   4 a read of up to n x 16 bytes                  5 a write of n x 16 bytes
//   6 the server takes n x 64 of the bytes waiting to be sent, 7 it takes them all
//
// Asserted, whatever the server sends and whenever the calls come: a call takes at most one slice
// of the server's bytes; the unit's bytes waiting never exceed the queue's size; what waits to be
// sent never exceeds its bound; once the server has taken nothing for the send time-out while bytes
// waited, the next poll has failed the stream, and a failed stream hands nothing more on; the bytes
// read are the unit's bytes in their order (raw TCP: a subsequence of what the server sent; RFC 2217
// with a server that sends only data: the same, unescaped).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "link/network_stream.h"

namespace ccu::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FakeConnection final : public NetworkStream::Connection {
 public:
  std::deque<std::uint8_t> incoming;  // sent by the server, not yet received
  std::size_t unsent = 0;             // handed on, not yet taken by the server
  std::size_t received = 0;           // by the stream, since the counter was last cleared
  std::size_t transmits = 0;

  std::size_t Receive(std::uint8_t* buf, std::size_t n) override {
    const std::size_t count = std::min(n, incoming.size());
    std::copy_n(incoming.begin(), count, buf);
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(count));
    received += count;
    return count;
  }
  void Transmit(std::span<const std::uint8_t> bytes) override {
    unsent += bytes.size();
    ++transmits;
  }
  std::size_t Unsent() const override { return unsent; }
};

// Whether needle is a subsequence of haystack.
bool InOrderWithin(const Bytes& needle, const Bytes& haystack) {
  std::size_t at = 0;
  for (const std::uint8_t b : haystack) {
    if (at < needle.size() && needle[at] == b) ++at;
  }
  return at == needle.size();
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu;
  using namespace ccu::fuzz;
  if (size == 0) return 0;
  const NetworkProtocol protocol = (data[0] & 1) != 0 ? NetworkProtocol::Raw : NetworkProtocol::Rfc2217;
  FakeConnection connection;
  NetworkStream::Clock::time_point now{};
  NetworkStream stream(connection, protocol, [&] { return now; });
  stream.Start();

  Bytes serverSent;  // every byte the server sent
  Bytes read;        // every unit byte read
  bool anyCommand = false;  // an IAC among the server's bytes
  // Since when bytes have waited to be sent with none taken, as seen after a call of the stream.
  bool stuck = false;
  NetworkStream::Clock::time_point stuckSince{};
  const auto afterCall = [&] {
    CHECK(connection.received <= NetworkStream::kSliceBytes);
    connection.received = 0;
    CHECK(stream.Waiting() <= NetworkStream::kInputQueueSize);
    CHECK(connection.unsent <= NetworkStream::kMaxUnsent);
    if (connection.unsent > 0 && !stuck) {
      stuck = true;
      stuckSince = now;
    }
  };
  const auto taken = [&] { stuck = false; };

  std::size_t i = 1;
  while (i + 1 < size) {
    const std::uint8_t op = data[i] % 8;
    const std::size_t arg = data[i + 1];
    i += 2;
    const std::size_t transmitsBefore = connection.transmits;
    const bool failedBefore = stream.Failure().Failed();
    switch (op) {
      case 0: {
        const std::size_t n = std::min(arg, size - i);
        for (std::size_t k = 0; k < n; ++k) {
          connection.incoming.push_back(data[i + k]);
          serverSent.push_back(data[i + k]);
          if (data[i + k] == 0xFF) anyCommand = true;
        }
        i += n;
        break;
      }
      case 1:
        now += std::chrono::milliseconds(10 * static_cast<long>(arg));
        break;
      case 2: {
        const bool ok = stream.Pull();
        CHECK(ok == !stream.Failure().Failed());
        afterCall();
        if (stuck && now - stuckSince >= NetworkStream::kSendTimeout) CHECK(stream.Failure().Failed());
        break;
      }
      case 3:
        stream.Discard();
        CHECK(stream.Waiting() == 0);
        afterCall();
        break;
      case 4: {
        Bytes buf(arg * 16);
        const std::size_t waiting = stream.Waiting();
        const std::size_t n = stream.Read(buf.data(), buf.size());
        CHECK(n == std::min(waiting, buf.size()));
        read.insert(read.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        break;
      }
      case 5: {
        const Bytes request(arg * 16, static_cast<std::uint8_t>(arg));
        stream.Write(request);
        afterCall();
        break;
      }
      case 6:
        connection.unsent -= std::min(connection.unsent, arg * 64);
        if (arg > 0) taken();
        break;
      case 7:
        connection.unsent = 0;
        taken();
        break;
    }
    if (failedBefore) CHECK(connection.transmits == transmitsBefore);
    if (connection.unsent == 0) stuck = false;
  }

  if (protocol == NetworkProtocol::Raw) {
    CHECK(InOrderWithin(read, serverSent));
  } else if (!anyCommand) {
    CHECK(InOrderWithin(read, serverSent));
  }
  CHECK(read.size() <= serverSent.size());
  return 0;
}
