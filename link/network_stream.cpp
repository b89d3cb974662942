/*
 * Carries bytes between a Connection and the queue that Read empties, passing them through the
 * Telnet codec when the protocol is Rfc2217. Pull and Discard receive, and Decode may call Send in
 * the middle of either to return the codec's answers. The first failure sticks: afterwards nothing
 * more is received or sent, though bytes already queued can still be read. The send time-out is
 * noticed only inside Pull, Discard or Write, so one of them has to be called regularly.
 */
#include "link/network_stream.h"

#include <algorithm>
#include <array>

namespace ccu {

NetworkStream::NetworkStream(Connection& connection, NetworkProtocol protocol, Now now)
    : connection_(connection), protocol_(protocol), now_(std::move(now)) {
  input_.reserve(kInputQueueSize);
}

void NetworkStream::Start() {
  if (protocol_ == NetworkProtocol::Rfc2217) Send(codec_.Greeting());
}

void NetworkStream::Fail(PortFailureKind kind, std::string words) {
  // The first reason wins. One Decode can fail twice, in Send and then over binary mode, and the
  // later words must not replace the earlier.
  if (failure_.Failed()) return;
  failure_.kind = kind;
  failure_.systemText = std::move(words);
}

void NetworkStream::Decode(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& data) {
  if (protocol_ != NetworkProtocol::Rfc2217) {
    data.insert(data.end(), wire.begin(), wire.end());
    return;
  }
  reply_.clear();
  codec_.Decode(wire, data, reply_);
  if (!reply_.empty()) Send(reply_);
  if (codec_.BinaryLost()) {
    Fail(PortFailureKind::BadSettings,
         "the server turned binary mode off: the line would no longer carry the bytes as they are");
  }
}

bool NetworkStream::Pull() {
  sliceFull_ = false;
  if (failure_.Failed()) return false;
  // Bytes already read must go first, because the room below is measured by input_.size(), which
  // still counts them. With 4096 stored and 4000 read, the erase leaves 96 and room for 4000.
  if (inputStart_ > 0) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
    inputStart_ = 0;
  }
  std::array<std::uint8_t, kInputQueueSize> buf;
  std::size_t taken = 0;
  while (taken < kSliceBytes && input_.size() < kInputQueueSize && !failure_.Failed()) {
    // Wire bytes are never fewer than the unit's bytes they carry: reading no more than there is
    // room for keeps the queue within its size.
    const std::size_t want = std::min({buf.size(), kInputQueueSize - input_.size(), kSliceBytes - taken});
    const std::size_t n = connection_.Receive(buf.data(), want);
    if (n == 0) break;
    taken += n;
    Decode(std::span(buf.data(), n), input_);
  }
  // A full queue counts too, even when nothing was taken: MoreToPull then stays true until Read
  // has made room and another Pull has run.
  sliceFull_ = taken >= kSliceBytes || input_.size() >= kInputQueueSize;
  CheckUnsent();
  return !failure_.Failed();
}

void NetworkStream::Discard() {
  input_.clear();
  inputStart_ = 0;
  if (failure_.Failed()) return;
  std::array<std::uint8_t, kInputQueueSize> buf;
  std::size_t taken = 0;
  while (taken < kSliceBytes && !failure_.Failed()) {
    const std::size_t n = connection_.Receive(buf.data(), std::min(buf.size(), kSliceBytes - taken));
    if (n == 0) break;
    taken += n;
    dropped_.clear();
    Decode(std::span(buf.data(), n), dropped_);
  }
  CheckUnsent();
}

std::size_t NetworkStream::Read(std::uint8_t* buf, std::size_t n) {
  const std::size_t count = std::min(n, Waiting());
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_), count, buf);
  inputStart_ += count;
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  }
  return count;
}

void NetworkStream::Write(std::span<const std::uint8_t> bytes) {
  if (failure_.Failed()) return;
  if (protocol_ == NetworkProtocol::Rfc2217) {
    wire_.clear();
    telnet::Escape(bytes, wire_);
    Send(wire_);
  } else {
    Send(bytes);
  }
  CheckUnsent();
}

void NetworkStream::Send(std::span<const std::uint8_t> wire) {
  if (failure_.Failed() || wire.empty()) return;
  // Over the bound the bytes are not handed on at all: the connection ends below.
  if (connection_.Unsent() + wire.size() > kMaxUnsent) {
    Fail(PortFailureKind::Dropped, "the server does not read what is sent to it (" +
                                       std::to_string(connection_.Unsent() + wire.size()) +
                                       " bytes would wait to be sent)");
    return;
  }
  connection_.Transmit(wire);
  handed_ += wire.size();
}

void NetworkStream::CheckUnsent() {
  if (failure_.Failed()) return;
  // An empty backlog ends the timing, so the next one gets the whole kSendTimeout.
  if (connection_.Unsent() == 0) {
    unsent_ = false;
    return;
  }
  // The clock runs from the last time the server took anything: a server that reads slowly is
  // not one that does not read.
  const Clock::time_point now = now_();
  // Measures what has left, not what waits, so new writes cannot restart the clock. With 500
  // handed on and 200 unsent this is 300; 100 more written to a stalled server gives 600 - 300,
  // still 300.
  const std::uint64_t left = handed_ - connection_.Unsent();
  if (!unsent_ || left != leftBefore_) {
    unsent_ = true;
    unsentSince_ = now;
    leftBefore_ = left;
    return;
  }
  if (now - unsentSince_ >= kSendTimeout) {
    Fail(PortFailureKind::TimedOut,
         "the server does not read what is sent to it (" + std::to_string(connection_.Unsent()) +
             " bytes not taken within " + std::to_string(kSendTimeout.count() / 1000) + " s)");
  }
}

}  // namespace ccu
