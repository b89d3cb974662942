// Reply handlers that only count the frames they are given, for allocation counts and timings.
#pragma once

#include <optional>
#include <span>

#include "ops/tick.h"

namespace ccu::test {

class CountingHandlers final : public ReplyHandlers {
 public:
  long frames = 0;
  QueueMode Mode() const override { return QueueMode::CodeTransfer; }
  std::optional<Outcome> OnCodeAck(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Outcome> OnOptionRead(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Outcome> OnOptionWritten(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Outcome> OnErased(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Outcome> OnChunkRead(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Outcome> OnChunkWritten(std::span<const std::uint8_t>) override { return Count(); }
  Outcome OnTimeout() override { return Outcome{}; }

 private:
  std::optional<Outcome> Count() {
    ++frames;
    return std::nullopt;
  }
};

// Endings that only count; no box is ever shown.
class CountingEndings final : public Endings {
 public:
  long endings = 0;
  bool Finish(const Outcome&) override {
    ++endings;
    return false;
  }
};

}  // namespace ccu::test
