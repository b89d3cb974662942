// What a ccu-cli run hears of its session: every ending and every box, in order, and when the
// line last brought a byte (counted in the run's own ticks), so a failed run can wait for quiet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "ops/session.h"

namespace ccu::cli {

class RunRecorder final : public SessionObserver {
 public:
  std::vector<Outcome> outcomes;
  std::vector<Notice> notices;
  int ticks = 0;  // the run's ticks so far
  int lastByteTick = 0;
  void OnOutcome(const Outcome& outcome) override { outcomes.push_back(outcome); }
  void OnNotice(const Notice& notice) override { notices.push_back(notice); }
  void OnReceived(std::span<const std::uint8_t>) override { lastByteTick = ticks; }
};

inline bool Readable(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

}  // namespace ccu::cli
