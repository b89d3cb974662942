// The byte path of a network port, between the socket and SerialPort: the server's bytes decoded
// (RFC 2217) or taken as they are (raw TCP) into a queue of a serial driver's size, and the tool's
// bytes escaped and handed on. Whatever the server does, it is bounded:
// - the bytes decoded per call are a slice, so a flood of data or of Telnet commands costs each
//   call a bounded time and the caller's event loop (its deadlines, its time-outs, a stop) runs
//   between slices;
// - what waits to be sent is bounded in bytes and in time: a server that does not read ends the
//   connection with that reason instead of piling the tool's bytes up in memory;
// - binary mode turned off after the line was set ends the connection.
// Standard library only: the socket is behind Connection, the time behind a clock function, so
// that the path runs the same under tests and the fuzzer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/network_port.h"
#include "link/port_failure.h"
#include "link/telnet_codec.h"

namespace ccu {

class NetworkStream {
 public:
  // What the stream needs of its connection.
  class Connection {
   public:
    virtual ~Connection() = default;
    // Moves up to n of the server's bytes that are already here into buf; 0 when none. Never waits.
    virtual std::size_t Receive(std::uint8_t* buf, std::size_t n) = 0;
    // Hands bytes on to be sent; they go as the connection can take them.
    virtual void Transmit(std::span<const std::uint8_t> bytes) = 0;
    // Bytes handed on that have not left this side yet.
    virtual std::size_t Unsent() const = 0;
  };
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // As a serial driver's queue: this many unit bytes waiting are what SerialPort discards.
  static constexpr std::size_t kInputQueueSize = 4096;
  // Wire bytes decoded per call at most: a line at 38400 baud brings 40 in a tick of 10 ms.
  static constexpr std::size_t kSliceBytes = 16384;
  // Bytes that may wait to leave, and for how long: a request is a few hundred bytes, and a server
  // that reads takes them at once.
  static constexpr std::size_t kMaxUnsent = 16384;
  static constexpr std::chrono::milliseconds kSendTimeout{1000};

  NetworkStream(Connection& connection, NetworkProtocol protocol, Now now = Clock::now);

  // RFC 2217: the client's first bytes, handed on; nothing for raw TCP.
  void Start();
  // Decodes one slice of what has come, answers what the server is owed, and checks the bytes
  // waiting to leave. False once the stream has failed.
  bool Pull();
  // Drops the unit's bytes waiting, and one slice more of what has come (decoded, so that the
  // codec keeps its place): what a serial driver's purge drops.
  void Discard();
  // The unit's bytes waiting.
  std::size_t Waiting() const { return input_.size() - inputStart_; }
  std::size_t Read(std::uint8_t* buf, std::size_t n);
  void Write(std::span<const std::uint8_t> bytes);

  // More of the server's bytes may be here than the last slice took.
  bool MoreToPull() const { return sliceFull_; }
  bool LineSet() const { return codec_.LineSet(); }
  bool Refused() const { return codec_.Refused(); }
  // Why the stream ended the connection; kind None while it has not. where is left to the caller.
  const PortFailure& Failure() const { return failure_; }

 private:
  void Decode(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& data);
  void Send(std::span<const std::uint8_t> wire);
  void CheckUnsent();
  void Fail(PortFailureKind kind, std::string words);

  Connection& connection_;
  NetworkProtocol protocol_;
  Now now_;
  telnet::Codec codec_;
  std::vector<std::uint8_t> input_;  // the unit's bytes, not yet read
  std::size_t inputStart_ = 0;
  std::vector<std::uint8_t> wire_;     // scratch for what goes out
  std::vector<std::uint8_t> reply_;    // scratch for the codec's answers
  std::vector<std::uint8_t> dropped_;  // scratch for bytes discarded
  Clock::time_point unsentSince_{};
  std::uint64_t handed_ = 0;      // bytes handed on in all
  std::uint64_t leftBefore_ = 0;  // of them, those that had left at the last check
  bool unsent_ = false;
  bool sliceFull_ = false;
  PortFailure failure_;
};

}  // namespace ccu
