/*
 * Converts between the dialog's option state and the unit's frames, shifting the delay by one
 * between list index and minutes.
 */
#include "option_block.h"

#include "link/frame.h"
#include "ops/commands.h"

namespace ccu {

namespace {
constexpr std::size_t kDelayByte = 4;  // the block starts at frame byte 4
constexpr std::size_t kReadReplySize = kDelayByte + kOptionBlockSize;
constexpr int kDelayItems = 9;
constexpr int kFallbackDelayIndex = 1;  // "2分钟" for a delay byte outside 1 to 9
}  // namespace

std::vector<std::uint8_t> BuildReadOptionRequest() { return BuildRequest(CmdReadOption); }

std::vector<std::uint8_t> BuildWriteOptionRequest(const OptionsState& state) {
  std::array<std::uint8_t, kOptionBlockSize> block{};
  // delayIndex must already be 0 to 8; index 2 goes out as byte 3.
  block[0] = static_cast<std::uint8_t>(state.delayIndex + 1);
  for (std::size_t i = 0; i < kOptionFlagCount; ++i) block[1 + i] = state.flags[i] ? 1 : 0;
  return BuildRequest(CmdWriteOption, block);
}

std::optional<OptionsState> OptionsFromReply(std::span<const std::uint8_t> frame) {
  // 4 + 15 = 19 bytes are needed, as the last flag is read from byte 18.
  if (frame.size() < kReadReplySize) return std::nullopt;
  OptionsState state;
  const int delay = frame[kDelayByte];
  // Byte 9 gives index 8; 0 or 12 gives index 1.
  state.delayIndex = (delay >= 1 && delay <= kDelayItems) ? delay - 1 : kFallbackDelayIndex;
  for (std::size_t i = 0; i < kOptionFlagCount; ++i) state.flags[i] = frame[kDelayByte + 1 + i] == 1;
  return state;
}

}  // namespace ccu
