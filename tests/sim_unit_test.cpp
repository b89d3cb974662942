/*
 * Drives SimUnit directly, without a port or a clock: request bytes go into Feed, and the replies
 * come back as a list of frames that are compared with bytes built here. The helpers at the top
 * assemble requests and expected replies on their own, so a framing mistake in the unit cannot
 * hide in both sides. Tables cover single requests, leading noise and replies of wrong length.
 * Other tests feed several requests to one unit, because its memory, codes, options, request count
 * and log carry over from one Feed to the next. The last group sets members of faults before
 * feeding and checks which replies and which stored bytes they change.
 */
#include "sim/sim_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ccu::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length is sent low byte first and counts the command and payload, but not the three bytes
// before the command. A payload of 2 bytes gives length 3 and a frame of 6 bytes; an empty one
// gives length 1 and 4 bytes.
Bytes Request(std::uint8_t command, const Bytes& payload = {}) {
  const std::size_t length = payload.size() + 1;
  Bytes frame{0x75, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), command};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Takes the first part by value, so a growing stream can be moved in instead of copied.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ChunkData(1) begins 7, 20, 33. As 7 and 256 share no factor, each of the 256 seeds gives a
// different first byte, so a chunk stored or read at the wrong place is noticed.
Bytes ChunkData(std::uint8_t seed) {
  Bytes data(kChunkSize);
  for (std::size_t i = 0; i < kChunkSize; ++i) data[i] = static_cast<std::uint8_t>(seed * 7 + i * 13);
  return data;
}

// The checksum covers the data bytes alone, not the index or header, and keeps the low 8 bits: 128
// bytes of 0xFF add up to 0x7F80 and give 0x80.
std::uint8_t Sum(const Bytes& data) {
  unsigned sum = 0;
  for (auto b : data) sum += b;
  return static_cast<std::uint8_t>(sum);
}

Bytes ReadRequest(std::uint16_t index) {
  return Request(0xFD, {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)});
}

// sumOffset is added to the right checksum, modulo 256; any small non-zero value makes a request
// that is well formed except for its sum. The payload is 2 + 128 + 1 = 131 bytes and the whole
// frame 135.
Bytes WriteRequest(std::uint16_t index, const Bytes& data, int sumOffset = 0) {
  Bytes payload{static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  payload.insert(payload.end(), data.begin(), data.end());
  payload.push_back(static_cast<std::uint8_t>(Sum(data) + sumOffset));
  return Request(0xFB, payload);
}

// The 135-byte reply to a read, written out by hand: 7E 84 00 FD idx idx data sum.
Bytes ChunkReply(std::uint16_t index, const Bytes& data) {
  // 0x84 is 132: one command byte, two index bytes, 128 data bytes and the sum.
  Bytes reply{0x7E, 0x84, 0x00, 0xFD, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(Sum(data));
  return reply;
}

// One reply expected: gives it, or an empty vector with a failure.
Bytes OnlyReply(SimUnit& unit, const Bytes& request) {
  const auto replies = unit.Feed(request);
  EXPECT_EQ(replies.size(), 1u);
  // The EXPECT above does not end the test, so the empty list needs its own way out here.
  return replies.empty() ? Bytes{} : replies.front();
}

// Chunk i holds ChunkData(i), which makes every chunk different from the others.
Memory PatternMemory() {
  Memory m;
  for (std::size_t i = 0; i < kChunkCount; ++i) {
    const Bytes data = ChunkData(static_cast<std::uint8_t>(i));
    std::copy(data.begin(), data.end(), m.begin() + i * kChunkSize);
  }
  return m;
}

struct AnswerCase {
  std::string name;
  Bytes request;
  Bytes reply;  // empty: no answer
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class SimUnitAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(SimUnitAnswers, EachRequestWithItsReply) {
  SimUnit unit;
  unit.SetMemory(PatternMemory());
  // No answer means an empty list, not a list holding an empty frame.
  const auto replies = unit.Feed(GetParam().request);
  if (GetParam().reply.empty()) {
    EXPECT_TRUE(replies.empty());
  } else {
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], GetParam().reply);
  }
  // Refused and unknown requests must be consumed whole too, or their leftover bytes would spoil
  // the next request.
  EXPECT_FALSE(unit.HasPartial());
}

// 15 bytes, the full size of the options. The content has to differ from kDefaultOptions, or the
// answer limit test could not tell that a write was ignored.
const Bytes kBlock{9, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};

// Plain commands answer with length 2, command and status. Chunk commands answer with length 4 and
// repeat the index before the status; the index is given as 0 when the request is too short to
// hold one. Index 0x0100 shows that the high byte counts: by its low byte alone it would pass as
// chunk 0. A refused read gets the 7-byte status form instead of data, and an unknown command gets
// nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SimUnitAnswers,
    testing::Values(
        AnswerCase{"OpenCode", Request(0x05, {0xAA, 0xBB, 0x0D}), {0x7E, 0x02, 0x00, 0x05, 0x00}},
        AnswerCase{"EmptyCloseCode", Request(0x04), {0x7E, 0x02, 0x00, 0x04, 0x00}},
        AnswerCase{"VideoCode", Request(0x07, {0x01}), {0x7E, 0x02, 0x00, 0x07, 0x00}},
        AnswerCase{"RgbCode", Request(0x06, {0x02, 0x03}), {0x7E, 0x02, 0x00, 0x06, 0x00}},
        AnswerCase{"Link", Request(0x08, {0x01, 0x06}), {0x7E, 0x02, 0x00, 0x08, 0x00}},
        AnswerCase{"LinkOneByteShort", Request(0x08, {0x01}), {0x7E, 0x02, 0x00, 0x08, kStatusBadLength}},
        AnswerCase{"ReadOptions", Request(0xE0),
                   Concat({0x7E, 0x10, 0x00, 0xE0}, Bytes(kDefaultOptions.begin(), kDefaultOptions.end()))},
        AnswerCase{"WriteOptions", Request(0xE1, kBlock), {0x7E, 0x02, 0x00, 0xE1, 0x00}},
        AnswerCase{"WriteOptionsFourteenBytes", Request(0xE1, Bytes(kBlock.begin(), kBlock.end() - 1)),
                   {0x7E, 0x02, 0x00, 0xE1, kStatusBadLength}},
        AnswerCase{"Erase", Request(0xEE), {0x7E, 0x02, 0x00, 0xEE, 0x00}},
        AnswerCase{"ReadChunk0", ReadRequest(0), ChunkReply(0, ChunkData(0))},
        AnswerCase{"ReadChunk63", ReadRequest(63), ChunkReply(63, ChunkData(63))},
        AnswerCase{"ReadChunk64", ReadRequest(64), {0x7E, 0x04, 0x00, 0xFD, 64, 0x00, kStatusBadIndex}},
        AnswerCase{"ReadChunkHighByte", ReadRequest(0x0100), {0x7E, 0x04, 0x00, 0xFD, 0x00, 0x01, kStatusBadIndex}},
        AnswerCase{"ReadWithoutIndex", Request(0xFD, {0x05}), {0x7E, 0x04, 0x00, 0xFD, 0x00, 0x00, kStatusBadLength}},
        AnswerCase{"WriteChunk5", WriteRequest(5, ChunkData(99)), {0x7E, 0x04, 0x00, 0xFB, 5, 0x00, kStatusOk}},
        AnswerCase{"WriteChunkSumOffByOne", WriteRequest(5, ChunkData(99), 1),
                   {0x7E, 0x04, 0x00, 0xFB, 5, 0x00, kStatusBadChecksum}},
        AnswerCase{"WriteChunk64", WriteRequest(64, ChunkData(1)), {0x7E, 0x04, 0x00, 0xFB, 64, 0x00, kStatusBadIndex}},
        AnswerCase{"WriteChunkShortPayload", Request(0xFB, {0x02, 0x00, 0x11}),
                   {0x7E, 0x04, 0x00, 0xFB, 0x02, 0x00, kStatusBadLength}},
        AnswerCase{"UnknownCommand", Request(0x10, {0x01}), {}}),
    [](const auto& p) { return p.param.name; });

TEST(SimUnitState, StoresWhatItAcknowledges) {
  SimUnit unit;
  for (const auto& request : {Request(0x05, {0xAA, 0x01}), Request(0x04, {0xBB}), Request(0x07, {}),
                              Request(0x06, {0x0D, 0x0A, 0x0C}), Request(0x08, {0x00, 0x06}),
                              Request(0xE1, kBlock)}) {
    OnlyReply(unit, request);
  }
  // The four codes are in the order of commands 0x05, 0x04, 0x07 and 0x06. An empty payload is
  // stored as an empty code, not refused.
  EXPECT_EQ(unit.codes, (Codes{{0xAA, 0x01}, {0xBB}, {}, {0x0D, 0x0A, 0x0C}}));
  // The link request carries the parity code first and the baud code second, here 0 and 6.
  EXPECT_EQ(unit.parityCode, 0);
  EXPECT_EQ(unit.baudCode, 6);
  EXPECT_EQ(Bytes(unit.options.begin(), unit.options.end()), kBlock);
  EXPECT_EQ(OnlyReply(unit, Request(0xE0)), Concat({0x7E, 0x10, 0x00, 0xE0}, kBlock));
}

TEST(SimUnitState, RefusedRequestsStoreNothing) {
  SimUnit unit;
  const SimUnit before = unit;
  // Each request has a single defect: three link bytes instead of two, 16 option bytes instead of
  // 15, a checksum one too low, and an index one past the last chunk. That way each check is tried
  // on its own.
  for (const auto& request : {Request(0x08, {0x01, 0x02, 0x03}), Request(0xE1, Bytes(16, 0x01)),
                              WriteRequest(3, ChunkData(3), -1), WriteRequest(64, ChunkData(3))}) {
    OnlyReply(unit, request);
  }
  EXPECT_EQ(unit.parityCode, before.parityCode);
  EXPECT_EQ(unit.baudCode, before.baudCode);
  EXPECT_EQ(unit.options, before.options);
  EXPECT_EQ(unit.memory(), before.memory());
  // The generation tells that memory changed, so a refused write must not raise it.
  EXPECT_EQ(unit.MemoryGeneration(), before.MemoryGeneration());
}

// All chunks are written before the first is read, so a write that spilled into a neighbour would
// show. The seed i + 1 keeps the data of chunk i different from its index pattern.
TEST(SimUnitState, WrittenChunksReadBackAndEraseFillsWithFF) {
  SimUnit unit;
  EXPECT_TRUE(std::all_of(unit.memory().begin(), unit.memory().end(), [](auto b) { return b == 0xFF; }));
  for (std::uint16_t i = 0; i < kChunkCount; ++i) {
    EXPECT_EQ(OnlyReply(unit, WriteRequest(i, ChunkData(static_cast<std::uint8_t>(i + 1)))).back(), kStatusOk);
  }
  for (std::uint16_t i = 0; i < kChunkCount; ++i) {
    EXPECT_EQ(OnlyReply(unit, ReadRequest(i)), ChunkReply(i, ChunkData(static_cast<std::uint8_t>(i + 1))));
  }
  // Chunk i is at i * 128 in the memory.
  EXPECT_TRUE(std::equal(unit.memory().begin() + 40 * kChunkSize, unit.memory().begin() + 41 * kChunkSize,
                         ChunkData(41).begin()));

  const auto generation = unit.MemoryGeneration();
  OnlyReply(unit, Request(0xEE));
  // An erase counts as a change just as a write does; only growth is required, not a step of one.
  EXPECT_GT(unit.MemoryGeneration(), generation);
  EXPECT_TRUE(std::all_of(unit.memory().begin(), unit.memory().end(), [](auto b) { return b == 0xFF; }));
}

// The cuts run from 1 to 134 and so also fall between the length bytes and inside the data. A
// fresh unit for each cut keeps the count of 1 meaningful.
TEST(SimUnitFraming, RequestSplitAtEveryPointIsAnsweredOnceWhenComplete) {
  const Bytes request = WriteRequest(7, ChunkData(7));
  for (std::size_t cut = 1; cut < request.size(); ++cut) {
    SimUnit unit;
    EXPECT_TRUE(unit.Feed(Bytes(request.begin(), request.begin() + cut)).empty()) << cut;
    EXPECT_TRUE(unit.HasPartial());
    EXPECT_EQ(unit.Feed(Bytes(request.begin() + cut, request.end())).size(), 1u) << cut;
    EXPECT_EQ(unit.RequestCount(), 1u);
  }
}

TEST(SimUnitFraming, ByteByByteRequestsAreAnsweredInOrder) {
  SimUnit unit;
  const Bytes stream = Concat(Concat(Request(0xE0), ReadRequest(2)), Request(0xEE));
  std::vector<Bytes> replies;
  for (std::uint8_t b : stream) {
    // One byte per Feed means a reply may appear only in the call that brings the last byte of its
    // request.
    for (auto& r : unit.Feed(Bytes{b})) replies.push_back(r);
  }
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0][3], 0xE0);
  EXPECT_EQ(replies[1][3], 0xFD);
  EXPECT_EQ(replies[2][3], 0xEE);
}

struct NoiseCase {
  std::string name;
  Bytes noise;
};
void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class SimUnitNoise : public testing::TestWithParam<NoiseCase> {};

// The noise and the request arrive in one Feed, so the unit has to find the real start byte by
// itself. Its memory is fresh, hence the 0xFF data.
TEST_P(SimUnitNoise, NoiseBeforeARequestIsSkipped) {
  SimUnit unit;
  const auto replies = unit.Feed(Concat(GetParam().noise, ReadRequest(1)));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], ChunkReply(1, Bytes(kChunkSize, 0xFF)));
  ASSERT_EQ(unit.Requests().size(), 1u);
  EXPECT_EQ(unit.Requests()[0], ReadRequest(1));  // the log holds the frame, not the noise
  EXPECT_FALSE(unit.HasPartial());
}

// A length of 0 cannot be valid, since it must count at least the command. In the last case the
// first 0x75 reads its length as 0xFF75 and is rejected; scanning then has to resume at the very
// next byte, which is a start byte with the equally impossible length 0xFFFF. The 0x7E bytes begin
// replies, not requests, and mean nothing here.
INSTANTIATE_TEST_SUITE_P(
    Table, SimUnitNoise,
    testing::Values(NoiseCase{"Garbage", {0x00, 0xFF, 0x7E, 0x12, 0x7E, 0x84}},
                    NoiseCase{"StartWithZeroLength", {0x75, 0x00, 0x00}},
                    NoiseCase{"StartWithHugeLength", {0x75, 0xFF, 0xFF}},
                    NoiseCase{"StartOneByteTooLong", {0x75, 0xE6, 0x03}},  // L = 998: 1001 bytes
                    NoiseCase{"StartsBackToBack", {0x75, 0x75, 0xFF, 0xFF}}),
    [](const auto& p) { return p.param.name; });

TEST(SimUnitFraming, LongestRequestIsTakenOneLongerIsNoise) {
  SimUnit unit;
  // 1000 bytes in all: a code of 996 bytes.
  const Bytes longest = Request(0x05, Bytes(kMaxRequestBytes - 4, 0x11));
  ASSERT_EQ(longest.size(), kMaxRequestBytes);
  EXPECT_EQ(OnlyReply(unit, longest), (Bytes{0x7E, 0x02, 0x00, 0x05, 0x00}));
  EXPECT_EQ(unit.codes.open.size(), kMaxRequestBytes - 4);

  // One payload byte more makes 1001. The header is rejected at once, and as no 0x75 occurs in
  // what follows, the rest is skipped without leaving a partial request.
  EXPECT_TRUE(unit.Feed(Request(0x05, Bytes(kMaxRequestBytes - 3, 0x11))).empty());
  EXPECT_EQ(unit.RequestCount(), 1u);
  EXPECT_FALSE(unit.HasPartial());
}

TEST(SimUnitFraming, PartialRequestSwallowsTheNextUntilDropped) {
  SimUnit unit;
  // A noise header announcing 8 bytes eats the read request that follows it.
  EXPECT_TRUE(unit.Feed(Concat({0x75, 0x05, 0x00}, Request(0xE0))).empty());
  EXPECT_TRUE(unit.HasPartial());
  // Feed alone has no sense of time; whoever notices the silence has to call this.
  unit.DropPartial();
  EXPECT_FALSE(unit.HasPartial());
  EXPECT_EQ(OnlyReply(unit, Request(0xE0))[3], 0xE0);
}

TEST(SimUnitLog, KeepsTheNewestFramesAndCountsAll) {
  SimUnit unit;
  Bytes stream;
  // Runs to the limit inclusive, one request more than the log can hold, so exactly the frame with
  // payload 0 is pushed out. The command is unknown and gets no answer, yet it is logged and
  // counted.
  for (std::size_t i = 0; i <= kRequestLogLimit; ++i) {
    stream = Concat(std::move(stream), Request(0x10, {static_cast<std::uint8_t>(i)}));
  }
  unit.Feed(stream);
  EXPECT_EQ(unit.RequestCount(), kRequestLogLimit + 1);
  ASSERT_EQ(unit.Requests().size(), kRequestLogLimit);
  EXPECT_EQ(unit.Requests().front(), Request(0x10, {0x01}));
  EXPECT_EQ(unit.Requests().back(), Request(0x10, {static_cast<std::uint8_t>(kRequestLogLimit)}));
}

// --- faults

TEST(SimUnitFaults, AnswerLimitHangsTheUnitAfterNRequests) {
  SimUnit unit;
  unit.faults.answerLimit = 2;
  // The third request would change the options, which makes it visible whether the unit acted on
  // it.
  const auto replies = unit.Feed(Concat(Concat(Request(0xE0), Request(0xE0)), Request(0xE1, kBlock)));
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_EQ(unit.RequestCount(), 3u);
  EXPECT_EQ(unit.options, kDefaultOptions);  // the third was heard but not acted on

  SimUnit silent;
  // 0 means no answer from the first request on; leaving the limit unset means no limit. The write
  // is logged but not stored.
  silent.faults.answerLimit = 0;
  EXPECT_TRUE(silent.Feed(WriteRequest(0, ChunkData(1))).empty());
  EXPECT_EQ(silent.memory()[0], 0xFF);
  EXPECT_EQ(silent.Requests().size(), 1u);
}

// longer picks which of the two faults is set, write picks the command it is tried with.
struct LengthCase {
  std::string name;
  bool longer;
  bool write;
  std::size_t size;  // total bytes of the reply for chunk K
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class SimUnitWrongLength : public testing::TestWithParam<LengthCase> {};

TEST_P(SimUnitWrongLength, OnlyTheReplyForChunkKIsOff) {
  const auto& c = GetParam();
  constexpr std::uint16_t kChunk = 9;
  SimUnit unit;
  (c.longer ? unit.faults.longReplyChunk : unit.faults.shortReplyChunk) = kChunk;
  auto request = [&](std::uint16_t i) { return c.write ? WriteRequest(i, ChunkData(5)) : ReadRequest(i); };

  const Bytes bad = OnlyReply(unit, request(kChunk));
  ASSERT_EQ(bad.size(), c.size);
  // The length field is consistent with the frame, so a reader that trusts it stays in step and
  // must notice the wrong size itself: 136 bytes carry 133.
  EXPECT_EQ(bad[1] | (bad[2] << 8), static_cast<int>(c.size - 3));  // L tells the true length
  EXPECT_EQ(bad[3], c.write ? 0xFB : 0xFD);
  // The next chunk gets its normal size, so the fault is tied to the index and not to the unit as
  // a whole.
  EXPECT_EQ(OnlyReply(unit, request(kChunk + 1)).size(), c.write ? 7u : 135u);
  if (c.write) {
    EXPECT_EQ(unit.memory()[kChunk * kChunkSize], ChunkData(5)[0]);  // stored all the same
  }
}

// One byte more and one byte less than the normal 135 for a read and 7 for a write.
INSTANTIATE_TEST_SUITE_P(Table, SimUnitWrongLength,
                         testing::Values(LengthCase{"ReadLong", true, false, 136},
                                         LengthCase{"ReadShort", false, false, 134},
                                         LengthCase{"WriteLong", true, true, 8},
                                         LengthCase{"WriteShort", false, true, 6}),
                         [](const auto& p) { return p.param.name; });

TEST(SimUnitFaults, BadChecksumOnlyForChunkK) {
  SimUnit unit;
  unit.SetMemory(PatternMemory());
  unit.faults.badChecksumChunk = 4;
  Bytes expected = ChunkReply(4, ChunkData(4));
  // Only the sum is off, by one modulo 256; index and data stay right.
  expected.back() = static_cast<std::uint8_t>(expected.back() + 1);
  EXPECT_EQ(OnlyReply(unit, ReadRequest(4)), expected);
  EXPECT_EQ(OnlyReply(unit, ReadRequest(5)), ChunkReply(5, ChunkData(5)));
}

TEST(SimUnitFaults, BadStatusForChunkKStoresNothing) {
  SimUnit unit;
  unit.faults.badStatusChunk = 5;
  EXPECT_EQ(OnlyReply(unit, WriteRequest(5, ChunkData(1))), (Bytes{0x7E, 0x04, 0x00, 0xFB, 5, 0, kStatusWriteFailed}));
  // The status and the memory agree: a chunk reported as failed keeps its erased bytes, whereas
  // ChunkData(1) would have put 7 here.
  EXPECT_EQ(unit.memory()[5 * kChunkSize], 0xFF);
  EXPECT_EQ(OnlyReply(unit, WriteRequest(6, ChunkData(1))).back(), kStatusOk);
  EXPECT_EQ(unit.memory()[6 * kChunkSize], ChunkData(1)[0]);
}

TEST(SimUnitFaults, CorruptWriteStoresOneBitWrongAndAnswersStatusZero) {
  SimUnit unit;
  unit.faults.corruptWriteChunk = 17;
  EXPECT_EQ(OnlyReply(unit, WriteRequest(17, ChunkData(2))), (Bytes{0x7E, 0x04, 0x00, 0xFB, 17, 0, kStatusOk}));
  Bytes wrong = ChunkData(2);
  // The lowest bit of the last byte is the one that gets flipped.
  wrong.back() ^= 0x01;
  // The reply carries a checksum that fits the wrong data, so only comparing it with what was
  // written reveals the damage.
  EXPECT_EQ(OnlyReply(unit, ReadRequest(17)), ChunkReply(17, wrong));
  EXPECT_EQ(OnlyReply(unit, WriteRequest(18, ChunkData(2))).back(), kStatusOk);
  EXPECT_EQ(OnlyReply(unit, ReadRequest(18)), ChunkReply(18, ChunkData(2)));
}

TEST(SimUnitFaults, NoiseBeforeEveryReplyHoldsNoStartByte) {
  SimUnit unit;
  unit.faults.noiseBytes = 300;  // enough for a 0x7E to turn up if it were not kept out
  // Gets the same requests without the fault, which keeps both units in the same state and gives
  // the reply to compare with.
  SimUnit clean;
  for (const auto& request : {Request(0xE0), ReadRequest(3), Request(0xEE)}) {
    const Bytes noisy = OnlyReply(unit, request);
    const Bytes reply = OnlyReply(clean, request);
    // Noise and reply come as one entry of the list, not as two.
    ASSERT_EQ(noisy.size(), 300 + reply.size());
    EXPECT_EQ(std::count(noisy.begin(), noisy.begin() + 300, 0x7E), 0);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), noisy.begin() + 300));
  }
}

// Requests are counted from 1, so the value 2 means the second. The extra 0x7E stands before a
// complete, unchanged reply: 6 bytes instead of 5.
TEST(SimUnitFaults, StrayStartOnlyBeforeTheReplyToRequestN) {
  SimUnit unit;
  unit.faults.strayStartOnRequest = 2;
  const auto replies = unit.Feed(Concat(Concat(Request(0xE0), Request(0xEE)), Request(0xE0)));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].size(), 19u);
  EXPECT_EQ(replies[1], (Bytes{0x7E, 0x7E, 0x02, 0x00, 0xEE, 0x00}));
  EXPECT_EQ(replies[2].size(), 19u);
}

TEST(SimUnitFaults, PullCableAfterNDropsTheRestAndSignalsOnce) {
  SimUnit unit;
  unit.faults.pullCableAfter = 2;
  // All three requests arrive in one Feed. The pull takes effect between the second and third, so
  // the third is thrown away: not answered, not counted and not kept as a partial request.
  const auto replies = unit.Feed(Concat(Concat(Request(0xE0), Request(0xE0)), Request(0xEE)));
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_EQ(unit.RequestCount(), 2u);
  EXPECT_FALSE(unit.HasPartial());
  EXPECT_TRUE(unit.CablePullDue());
  // Asking clears the signal, so a caller must act on the first true; it will not be repeated.
  EXPECT_FALSE(unit.CablePullDue());
  EXPECT_EQ(unit.Feed(Request(0xEE)).size(), 1u);  // past N, plugged back: normal again
  EXPECT_FALSE(unit.CablePullDue());
}

}  // namespace
}  // namespace ccu::sim
