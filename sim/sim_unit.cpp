/*
 * Simulates a control unit on the byte level: request bytes go in, complete reply frames come out.
 * Feed() buffers input in pending_, cuts it into frames and passes each to Handle(), which logs
 * it, updates the stored codes, options or memory, and builds the answer. Non-empty answers go
 * through Decorate(), which puts injected noise in front. The fault settings are consulted at each
 * stage, and requestCount_ ties the count-based ones together, so it must be raised before a reply
 * is built or decorated.
 */
#include "sim/sim_unit.h"

#include <algorithm>

namespace ccu::sim {
namespace {

constexpr std::uint8_t kRequestStart = 0x75;
constexpr std::uint8_t kReplyStart = 0x7E;

enum : std::uint8_t {
  kSetCodeClose = 0x04,
  kSetCodeOpen = 0x05,
  kSetCodeRgb = 0x06,
  kSetCodeVideo = 0x07,
  kSetPrjLink = 0x08,
  kReadOption = 0xE0,
  kWriteOption = 0xE1,
  kEraseAll = 0xEE,
  kWriteMcuData = 0xFB,
  kReadMcuData = 0xFD,
};

// The unit's own framing, kept apart from the tool's so that a framing slip on one side shows up
// against the other instead of cancelling out.
std::vector<std::uint8_t> Reply(std::uint8_t command, std::span<const std::uint8_t> payload) {
  // L counts the command byte and the payload but not the three bytes before them. A chunk read
  // carries 2 + 128 + 1 = 131 payload bytes, so L is 132 (84 00) and the frame is 135 bytes.
  const std::size_t length = payload.size() + 1;
  std::vector<std::uint8_t> frame;
  frame.reserve(length + 3);
  frame.push_back(kReplyStart);
  frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(length >> 8));
  frame.push_back(command);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::vector<std::uint8_t> Ack(std::uint8_t command, std::uint8_t status) {
  const std::uint8_t payload[] = {status};
  return Reply(command, payload);
}

std::vector<std::uint8_t> ChunkStatus(std::uint8_t command, std::uint16_t index, std::uint8_t status) {
  const std::uint8_t payload[] = {static_cast<std::uint8_t>(index & 0xFF),
                                  static_cast<std::uint8_t>(index >> 8), status};
  return Reply(command, payload);
}

bool Is(const std::optional<std::uint16_t>& chunk, std::uint16_t index) {
  return chunk && *chunk == index;
}

// One byte longer or shorter than the frame the tool expects; L follows the change.
void Resize(std::vector<std::uint8_t>& reply, bool longer) {
  if (longer) {
    reply.push_back(0x00);
  } else {
    reply.pop_back();
  }
  // Recomputed after the size change so that the frame agrees with its own header: a 135-byte
  // reply cut to 134 announces 131. The receiver can tell only by comparing with the length it
  // expects.
  const std::size_t length = reply.size() - 3;
  reply[1] = static_cast<std::uint8_t>(length & 0xFF);
  reply[2] = static_cast<std::uint8_t>(length >> 8);
}

}  // namespace

std::uint8_t ChunkSum(std::span<const std::uint8_t> data) {
  std::uint8_t sum = 0;
  // The addition is done in int, and the cast drops the carries: 128 bytes of 0xFF add up to
  // 0x7F80, which leaves 0x80.
  for (std::uint8_t b : data) sum = static_cast<std::uint8_t>(sum + b);
  return sum;
}

SimUnit::SimUnit() { memory_.fill(0xFF); }

std::vector<std::vector<std::uint8_t>> SimUnit::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<std::uint8_t>> replies;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t pos = 0;
  while (true) {
    while (pos < pending_.size() && pending_[pos] != kRequestStart) ++pos;
    // pos never passes the end, so the subtraction cannot wrap. A start byte with an incomplete L
    // stays buffered for the next call.
    if (pending_.size() - pos < 3) break;
    const std::size_t length = pending_[pos + 1] | (pending_[pos + 2] << 8);
    // Skipping just one byte lets a real frame behind a stray 0x75 be found. In 75 75 05 00 the
    // first start reads L as 0x0575 = 1397 and is rejected; the second reads 5 and is taken.
    if (length == 0 || length + 3 > kMaxRequestBytes) {
      ++pos;  // not a header after all: hunt on from the byte after this 0x75
      continue;
    }
    if (pending_.size() - pos < length + 3) break;
    // This views pending_ without copying, so the buffer must not change until Handle() returns.
    // That is why consumed bytes are erased only after the loop.
    const std::span<const std::uint8_t> frame(pending_.data() + pos, length + 3);
    pos += length + 3;
    std::vector<std::uint8_t> reply = Handle(frame);
    if (!reply.empty()) {
      Decorate(reply);
      replies.push_back(std::move(reply));
    }
    // Tested after the reply is queued, so the N-th request still gets its answer. Equality makes
    // it fire for that one request; a count already passed has no effect.
    if (faults.pullCableAfter && requestCount_ == *faults.pullCableAfter) {
      cablePullDue_ = true;
      pos = pending_.size();  // whatever follows went down a cable that is no longer there
      break;
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  return replies;
}

std::vector<std::uint8_t> SimUnit::Handle(std::span<const std::uint8_t> frame) {
  ++requestCount_;
  requests_.emplace_back(frame.begin(), frame.end());
  if (requests_.size() > kRequestLogLimit) requests_.pop_front();
  // Counting and logging come first, so a hung unit still shows what it received. With a limit of
  // 2, the third request is the first one ignored.
  if (faults.answerLimit && requestCount_ > *faults.answerLimit) return {};

  // Feed() rejects L = 0, so the command byte is there; the payload may be empty.
  const std::uint8_t command = frame[3];
  const std::span<const std::uint8_t> payload = frame.subspan(4);
  switch (command) {
    case kSetCodeOpen:
      codes.open.assign(payload.begin(), payload.end());
      return Ack(command, kStatusOk);
    case kSetCodeClose:
      codes.close.assign(payload.begin(), payload.end());
      return Ack(command, kStatusOk);
    case kSetCodeVideo:
      codes.video.assign(payload.begin(), payload.end());
      return Ack(command, kStatusOk);
    case kSetCodeRgb:
      codes.rgb.assign(payload.begin(), payload.end());
      return Ack(command, kStatusOk);
    case kSetPrjLink:
      if (payload.size() != 2) return Ack(command, kStatusBadLength);
      parityCode = payload[0];
      baudCode = payload[1];
      return Ack(command, kStatusOk);
    case kReadOption:
      return Reply(command, options);
    case kWriteOption:
      // The size must match before the copy, because options is a fixed array that a longer
      // payload would overrun.
      if (payload.size() != kOptionBlockSize) return Ack(command, kStatusBadLength);
      std::copy(payload.begin(), payload.end(), options.begin());
      return Ack(command, kStatusOk);
    case kEraseAll:
      memory_.fill(0xFF);
      ++memoryGeneration_;
      return Ack(command, kStatusOk);
    case kReadMcuData:
      return ReadChunk(payload);
    case kWriteMcuData:
      return WriteChunk(payload);
    default:
      return {};  // unknown to the firmware: no answer
  }
}

std::vector<std::uint8_t> SimUnit::ReadChunk(std::span<const std::uint8_t> payload) {
  // Decoded before the length check so that an error reply can echo the index. With fewer than two
  // bytes it falls back to 0.
  const std::uint16_t index = payload.size() >= 2 ? static_cast<std::uint16_t>(payload[0] | (payload[1] << 8)) : 0;
  if (payload.size() != 2) return ChunkStatus(kReadMcuData, index, kStatusBadLength);
  if (index >= kChunkCount) return ChunkStatus(kReadMcuData, index, kStatusBadIndex);

  const std::span<const std::uint8_t> data(memory_.data() + index * kChunkSize, kChunkSize);
  std::vector<std::uint8_t> body{payload[0], payload[1]};
  body.insert(body.end(), data.begin(), data.end());
  std::uint8_t sum = ChunkSum(data);
  if (Is(faults.badChecksumChunk, index)) sum = static_cast<std::uint8_t>(sum + 1);
  body.push_back(sum);

  std::vector<std::uint8_t> reply = Reply(kReadMcuData, body);
  if (Is(faults.longReplyChunk, index)) Resize(reply, true);
  if (Is(faults.shortReplyChunk, index)) Resize(reply, false);
  return reply;
}

std::vector<std::uint8_t> SimUnit::WriteChunk(std::span<const std::uint8_t> payload) {
  const std::uint16_t index = payload.size() >= 2 ? static_cast<std::uint16_t>(payload[0] | (payload[1] << 8)) : 0;
  std::uint8_t status = kStatusOk;
  // The order of the tests matters: the exact size of 131 makes the checksum subscripts valid, and
  // the index test keeps the copy inside memory_. An injected write failure comes last, so it
  // affects only writes that would have succeeded.
  if (payload.size() != 2 + kChunkSize + 1) {
    status = kStatusBadLength;
  } else if (index >= kChunkCount) {
    status = kStatusBadIndex;
  } else if (ChunkSum(payload.subspan(2, kChunkSize)) != payload[2 + kChunkSize]) {
    status = kStatusBadChecksum;
  } else if (Is(faults.badStatusChunk, index)) {
    status = kStatusWriteFailed;
  } else {
    std::copy_n(payload.begin() + 2, kChunkSize, memory_.begin() + index * kChunkSize);
    // A worn cell: the last byte of the chunk keeps one bit flipped, and the unit does not notice.
    if (Is(faults.corruptWriteChunk, index)) memory_[index * kChunkSize + kChunkSize - 1] ^= kCorruptBit;
    ++memoryGeneration_;
  }

  std::vector<std::uint8_t> reply = ChunkStatus(kWriteMcuData, index, status);
  // Unlike in ReadChunk(), where error replies return early, resizing here applies to rejected
  // writes too.
  if (Is(faults.longReplyChunk, index)) Resize(reply, true);
  if (Is(faults.shortReplyChunk, index)) Resize(reply, false);
  return reply;
}

void SimUnit::Decorate(std::vector<std::uint8_t>& reply) {
  std::vector<std::uint8_t> prefix;
  for (std::size_t i = 0; i < faults.noiseBytes; ++i) {
    std::uint8_t b;
    do {  // xorshift32: varied bytes, the same run every time
      noiseState_ ^= noiseState_ << 13;
      noiseState_ ^= noiseState_ >> 17;
      noiseState_ ^= noiseState_ << 5;
      b = static_cast<std::uint8_t>(noiseState_);
    } while (b == kReplyStart);
    prefix.push_back(b);
  }
  // Added after the noise so that it touches the real start byte: the receiver sees 7E 7E and must
  // not take the second one for part of L.
  if (faults.strayStartOnRequest && *faults.strayStartOnRequest == requestCount_) prefix.push_back(kReplyStart);
  reply.insert(reply.begin(), prefix.begin(), prefix.end());
}

}  // namespace ccu::sim
