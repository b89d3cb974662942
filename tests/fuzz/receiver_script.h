// The input language of fuzz_receiver, shared with the seed writer so that seeds say what they mean.
//
// Byte 0 is the first handler policy (as kPolicy). Then operations, each an op byte (taken modulo 8)
// and its arguments; an operation cut off by the end of the input is dropped. The line is a byte
// stream built by kRaw, kFrame, kMutate and kTruncate; kPoll hands the next bytes of it to the
// device and runs one tick, or reports them as arrived between ticks; kQuiet runs ticks with
// nothing arriving.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ccu::fuzz {

enum ReceiverOp : std::uint8_t {
  kRaw = 0,       // n, then n bytes appended to the line
  kFrame = 1,     // cmd, payload length lo, hi (taken modulo kMaxPayload + 1), first, step:
                  // a reply frame with a true length; payload byte i is first + i * step
  kMutate = 2,    // kind (mod 3: 0 xor, 1 delete, 2 insert), pos lo, hi, value: one byte of the
                  // part of the line not yet delivered
  kTruncate = 3,  // n lo, hi: the last n bytes of the undelivered line are cut off
  kPoll = 4,      // n lo, hi: n & 0x7FFF more bytes of the line arrive, then one tick, or with bit 15
                  // set the device reports them and only the tick's receiving half runs
  kQuiet = 5,     // n: n ticks with no bytes
  kMode = 6,      // v: queue Mode = v % 4 (3 is no operation's mode), Busy = bit 2, ReplyTimeout = v >> 3
  kPolicy = 7,    // mask, nested: handler kinds whose reply ends the tick (bit per kind, in the
                  // order of ReplyHandlers), ticks a box runs (nested & 3) and the bytes that arrive
                  // before each of them (nested >> 2; an odd count is reported at once)
};

inline constexpr std::uint32_t kMaxPayload = 1100;  // enough to cross the 1000-byte buffer

// Builds scripts for the seed writer.
class ReceiverScript {
 public:
  explicit ReceiverScript(std::uint8_t policy = 0) { bytes_.push_back(policy); }

  ReceiverScript& Raw(const std::vector<std::uint8_t>& b) {
    for (std::size_t at = 0; at < b.size(); at += 255) {
      const std::size_t n = b.size() - at < 255 ? b.size() - at : 255;
      bytes_.push_back(kRaw);
      bytes_.push_back(static_cast<std::uint8_t>(n));
      bytes_.insert(bytes_.end(), b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
    }
    return *this;
  }
  ReceiverScript& Frame(std::uint8_t cmd, std::uint16_t payloadLength, std::uint8_t first = 0, std::uint8_t step = 1) {
    Push({kFrame, cmd, Lo(payloadLength), Hi(payloadLength), first, step});
    return *this;
  }
  ReceiverScript& Mutate(std::uint8_t kind, std::uint16_t pos, std::uint8_t value) {
    Push({kMutate, kind, Lo(pos), Hi(pos), value});
    return *this;
  }
  ReceiverScript& Truncate(std::uint16_t n) {
    Push({kTruncate, Lo(n), Hi(n)});
    return *this;
  }
  ReceiverScript& Poll(std::uint16_t n) {
    Push({kPoll, Lo(n), Hi(n)});
    return *this;
  }
  ReceiverScript& Arrival(std::uint16_t n) {
    const std::uint16_t reported = static_cast<std::uint16_t>(n | 0x8000);
    Push({kPoll, Lo(reported), Hi(reported)});
    return *this;
  }
  ReceiverScript& Quiet(std::uint8_t n) {
    Push({kQuiet, n});
    return *this;
  }
  ReceiverScript& Mode(std::uint8_t v) {
    Push({kMode, v});
    return *this;
  }
  ReceiverScript& Policy(std::uint8_t mask, std::uint8_t nested) {
    Push({kPolicy, mask, nested});
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  static std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
  static std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
  void Push(std::initializer_list<std::uint8_t> b) { bytes_.insert(bytes_.end(), b); }
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ccu::fuzz
