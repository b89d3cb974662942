/*
 * Checks the option block in both directions: OptionsState into a 19-byte write request, and a
 * read reply back into OptionsState. Both carry the delay in byte 4 and one flag per byte in 5 to
 * 18, placed by the table below. The delay travels as minutes, one more than delayIndex. Replies
 * are read leniently as to values but not as to length.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ops/option_block.h"

namespace ccu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The wire position of every flag, as the unit's firmware has it (not the screen order).
const std::vector<std::pair<std::size_t, OptionFlag>> kWireOrder{
    {5, FlagScreenAutoDown},     {6, FlagPrjAutoOpen},         {7, FlagPrjAutoClose},
    {8, FlagComputerAutoOpen},   {9, FlagComputerAutoClose},   {10, FlagPrjAutoSwitch},
    {11, FlagScreenWithPrjOpen}, {12, FlagScreenWithPrjClose}, {13, FlagStoreVolume},
    {14, FlagBuzzer},            {15, FlagIoCheckClose},       {16, FlagIoCheckOpen},
    {17, FlagPrjClose232Twice},  {18, FlagPrjCloseIrTwice}};

// Builds a full 19-byte reply: four header bytes, the delay, then bytes 5 to 18 all holding
// flagValue.
Bytes ReadReply(std::uint8_t delay, std::uint8_t flagValue = 0) {
  Bytes frame{0x7E, 0x10, 0x00, 0xE0, delay};
  frame.resize(19, flagValue);
  return frame;
}

TEST(OptionRequests, ReadIsFourBytes) { EXPECT_EQ(BuildReadOptionRequest(), (Bytes{0x75, 0x01, 0x00, 0xE0})); }

TEST(OptionRequests, NineMinutesAndOnlyInfraredTwice) {
  OptionsState state;
  state.delayIndex = 8;
  state.flags[FlagPrjCloseIrTwice] = true;
  Bytes expected{0x75, 0x10, 0x00, 0xE1, 0x09};
  // Thirteen zeros fill bytes 5 to 17, leaving the last byte, 18, for the infrared flag.
  expected.insert(expected.end(), 13, 0x00);
  expected.push_back(0x01);
  EXPECT_EQ(BuildWriteOptionRequest(state), expected);
}

TEST(OptionRequests, OneMinuteAndOnlyScreenDown) {
  OptionsState state;
  state.delayIndex = 0;
  state.flags[FlagScreenAutoDown] = true;
  Bytes expected{0x75, 0x10, 0x00, 0xE1, 0x01, 0x01};
  expected.insert(expected.end(), 13, 0x00);
  EXPECT_EQ(BuildWriteOptionRequest(state), expected);
}

TEST(OptionRequests, EachFlagGoesToItsWireByte) {
  for (const auto& [byte, flag] : kWireOrder) {
    OptionsState state;
    state.delayIndex = 2;
    state.flags[flag] = true;
    const Bytes frame = BuildWriteOptionRequest(state);
    ASSERT_EQ(frame.size(), 19u);
    EXPECT_EQ(frame[4], 3);
    // Looks at all fourteen flag bytes, so a flag that also sets a neighbour's byte fails as well
    // as one that lands in the wrong place.
    for (std::size_t i = 5; i < 19; ++i) EXPECT_EQ(frame[i], i == byte ? 1 : 0) << "flag " << flag << " byte " << i;
  }
}

TEST(OptionReply, EachWireByteSetsItsFlag) {
  for (const auto& [byte, flag] : kWireOrder) {
    Bytes frame = ReadReply(3);
    frame[byte] = 1;
    const auto state = OptionsFromReply(frame);
    ASSERT_TRUE(state);
    // The reply has a single byte set, so exactly one flag may come back true.
    for (std::size_t f = 0; f < kOptionFlagCount; ++f) EXPECT_EQ(state->flags[f], f == flag) << "byte " << byte;
  }
}

TEST(OptionReply, FiveMinutesAndEveryFlagOn) {
  const auto state = OptionsFromReply(ReadReply(5, 1));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->delayIndex, 4);
  for (bool f : state->flags) EXPECT_TRUE(f);
}

TEST(OptionReply, DelayOutsideOneToNineSelectsTwoMinutes) {
  // Pairs of wire delay and expected index. 1 to 9 map to one less, so 9 gives 8, while 0, 10 and
  // 255 fall back to index 1, the same as a real 2.
  const std::vector<std::pair<int, int>> cases{{0, 1}, {1, 0}, {2, 1}, {9, 8}, {10, 1}, {255, 1}};
  for (const auto& [delay, index] : cases) {
    const auto state = OptionsFromReply(ReadReply(static_cast<std::uint8_t>(delay)));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->delayIndex, index) << "delay " << delay;
  }
}

TEST(OptionReply, OnlyOneChecksABox) {
  // A flag is on only when its byte equals 1; testing for nonzero would wrongly accept 2 and 0xFF.
  for (std::uint8_t value : {0, 2, 0xFF}) {
    const auto state = OptionsFromReply(ReadReply(1, value));
    ASSERT_TRUE(state);
    for (bool f : state->flags) EXPECT_FALSE(f) << int(value);
  }
}

TEST(OptionReply, ShorterThanNineteenBytesIsIgnored) {
  Bytes frame = ReadReply(5, 1);
  // Leaves 18 bytes, one short of the last flag.
  frame.pop_back();
  EXPECT_FALSE(OptionsFromReply(frame));
  EXPECT_FALSE(OptionsFromReply(Bytes{0x7E, 0x01, 0x00, 0xE0}));
  frame.push_back(1);
  frame.push_back(1);  // a longer reply carries the block all the same
  EXPECT_TRUE(OptionsFromReply(frame));
}

}  // namespace
}  // namespace ccu
