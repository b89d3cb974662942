// Reply handlers that only count the frames they are given, for allocation counts and timings.
#pragma once

#include <optional>
#include <span>

#include "ops/tick.h"

namespace ccu::test {

class CountingHandlers final : public ReplyHandlers {
 public:
  long frames = 0;
  std::optional<Notice> OnCodeAck(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnOptionRead(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnOptionWritten(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnErased(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnChunkRead(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnChunkWritten(std::span<const std::uint8_t>) override { return Count(); }

 private:
  std::optional<Notice> Count() {
    ++frames;
    return std::nullopt;
  }
};

}  // namespace ccu::test
