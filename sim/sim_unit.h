// The simulated control unit: a stand-in for the unit's firmware, written from the frames the tool
// exchanges with it. Pure: bytes in, bytes out, no threads, no clock, no I/O. PtyServer (pty_server.h)
// puts it on a pseudo-terminal.
//
// Requests are 0x75 frames (start, 16-bit little-endian L, command, payload). The unit hunts for 0x75,
// drops noise, keeps a partial frame until more bytes come or DropPartial() is called, and answers
// every complete request it knows with one 0x7E reply:
//
//   0x04-0x07  store the payload as the close/open/rgb/video code     -> 7E 02 00 cmd status
//   0x08       store parity code and baud code (payload of 2)         -> 7E 02 00 08 status
//   0xE0       read the option block                                  -> 7E 10 00 E0 + 15 bytes
//   0xE1       store the option block (payload of 15)                 -> 7E 02 00 E1 status
//   0xEE       fill the memory with 0xFF                              -> 7E 02 00 EE 00
//   0xFD idx   read chunk idx (0..63)                                 -> 135 bytes: idx, 128 data, sum
//   0xFB idx data sum  write chunk idx when sum is the data's 8-bit sum -> 7 bytes: idx, status
//
// Status 0 means done; any other value means nothing was stored (see the Status* constants). A read
// of a chunk outside 0..63, or with a payload that is not two bytes, cannot be answered with data: it
// gets the 7-byte error reply 7E 04 00 FD idx status instead. Commands outside the table are logged
// and not answered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace ccu::sim {

inline constexpr std::size_t kChunkSize = 128;
inline constexpr std::size_t kChunkCount = 64;
inline constexpr std::size_t kMemorySize = kChunkSize * kChunkCount;  // 8192, a 24C64
inline constexpr std::size_t kOptionBlockSize = 15;
// Longest request taken: the tool's longest is a 500-byte code frame. A header announcing more (or
// L = 0) is taken for noise: its 0x75 is dropped and the hunt goes on from the next byte.
inline constexpr std::size_t kMaxRequestBytes = 1000;
// Request log entries kept; older ones are dropped (RequestCount() still counts them).
inline constexpr std::size_t kRequestLogLimit = 10000;

inline constexpr std::uint8_t kStatusOk = 0;
inline constexpr std::uint8_t kStatusBadChecksum = 1;  // 0xFB: data does not match its sum
inline constexpr std::uint8_t kStatusBadIndex = 2;     // 0xFB/0xFD: chunk index above 63
inline constexpr std::uint8_t kStatusBadLength = 3;    // payload length wrong for the command
inline constexpr std::uint8_t kStatusWriteFailed = 4;  // injected: Faults::badStatusChunk

// The bit that Faults::corruptWriteChunk flips.
inline constexpr std::uint8_t kCorruptBit = 0x01;

using Memory = std::array<std::uint8_t, kMemorySize>;
using OptionBlock = std::array<std::uint8_t, kOptionBlockSize>;

// Factory state of a fresh unit: delay 5 minutes, projector and computer automation, screen
// lowering and screen coupling on; volume memory on; buzzer, IO and double sending off.
inline constexpr OptionBlock kDefaultOptions{5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};

struct Codes {
  std::vector<std::uint8_t> open;   // 0x05
  std::vector<std::uint8_t> close;  // 0x04
  std::vector<std::uint8_t> video;  // 0x07
  std::vector<std::uint8_t> rgb;    // 0x06
  friend bool operator==(const Codes&, const Codes&) = default;
};

// Misbehaviour on demand. All off by default. Requests are counted from 1 over the unit's life.
struct Faults {
  // The unit hangs after this many requests: later ones are logged but neither acted on nor
  // answered. 0 = never answers.
  std::optional<std::size_t> answerLimit;
  // Chunk K: the reply to a read (0xFD) or write (0xFB) of chunk K is one byte too long
  // (136 / 8 bytes, an extra 0x00 at the end, L adjusted) or one byte too short (134 / 6 bytes, the
  // checksum / status left out). A write is still stored.
  std::optional<std::uint16_t> longReplyChunk;
  std::optional<std::uint16_t> shortReplyChunk;
  // Chunk K: the read reply's checksum is off by one.
  std::optional<std::uint16_t> badChecksumChunk;
  // Chunk K: a write of chunk K is not stored and answered with kStatusWriteFailed.
  std::optional<std::uint16_t> badStatusChunk;
  // Chunk K: a write of chunk K is stored with kCorruptBit flipped in its last byte and still
  // answered with status 0; only reading it back shows it.
  std::optional<std::uint16_t> corruptWriteChunk;
  // This many noise bytes (never 0x7E) before every reply.
  std::size_t noiseBytes = 0;
  // One 0x7E right before the reply to the N-th request.
  std::optional<std::size_t> strayStartOnRequest;
  // The cable is pulled once the N-th request has been answered: the rest of that Feed() is dropped
  // and CablePullDue() turns true. Only PtyServer can act on it.
  std::optional<std::size_t> pullCableAfter;

  // Line behaviour, carried out by PtyServer (SimUnit ignores these).
  int replyDelayMs = 0;    // wait before each reply
  std::size_t splitPieces = 1;  // write each reply in this many pieces ...
  int piecePauseMs = 0;    // ... with this pause between them
};

class SimUnit {
 public:
  SimUnit();

  // Takes request bytes in any split; gives the replies they complete, one entry per reply, each
  // with its injected noise / stray start in front.
  std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes);

  // Forgets a partial request (the line went quiet, or the cable was replugged).
  void DropPartial() { pending_.clear(); }
  bool HasPartial() const { return !pending_.empty(); }

  // True once after Feed() reached Faults::pullCableAfter; the next Feed() works normally again.
  bool CablePullDue() {
    bool due = cablePullDue_;
    cablePullDue_ = false;
    return due;
  }

  // 8192 bytes, chunk i at i * 128. A fresh unit is erased (all 0xFF).
  const Memory& memory() const { return memory_; }
  void SetMemory(const Memory& m) { memory_ = m; ++memoryGeneration_; }
  // Bumped whenever the memory changes: a stored chunk, an erase, SetMemory().
  std::uint64_t MemoryGeneration() const { return memoryGeneration_; }

  OptionBlock options{kDefaultOptions};
  Codes codes;
  std::uint8_t parityCode = 2;  // none
  std::uint8_t baudCode = 1;    // 9600
  Faults faults;

  // Whole request frames in arrival order (the newest kRequestLogLimit), and how many came in all.
  const std::deque<std::vector<std::uint8_t>>& Requests() const { return requests_; }
  std::size_t RequestCount() const { return requestCount_; }

 private:
  std::vector<std::uint8_t> Handle(std::span<const std::uint8_t> frame);
  std::vector<std::uint8_t> ReadChunk(std::span<const std::uint8_t> payload);
  std::vector<std::uint8_t> WriteChunk(std::span<const std::uint8_t> payload);
  void Decorate(std::vector<std::uint8_t>& reply);

  Memory memory_;
  std::uint64_t memoryGeneration_ = 0;
  std::vector<std::uint8_t> pending_;
  std::deque<std::vector<std::uint8_t>> requests_;
  std::size_t requestCount_ = 0;
  bool cablePullDue_ = false;
  std::uint32_t noiseState_ = 0x2545F491;
};

// The 8-bit sum of a chunk's data bytes, carries dropped.
std::uint8_t ChunkSum(std::span<const std::uint8_t> data);

}  // namespace ccu::sim
