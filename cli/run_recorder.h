// What a ccu-cli run hears of its session: every ending and every box, in order, and when the
// line last brought a byte (counted in the run's own ticks), so a failed run can wait for quiet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/file_names.h"
#include "config/platform/utf8_path.h"
#include "ops/notices.h"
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

// The words for a file name Windows cannot take (see FileNameFailure).
inline std::string NameReason(const FileFailure& failure) {
  return Text(failure.kind == FileFailureKind::ReservedName ? TextId::ReservedName : TextId::BadName);
}

// Why FILE cannot be read, or nothing when it is a file that can be.
inline std::optional<std::string> WhyUnreadable(const std::string& file) {
  if (const auto bad = FileNameFailure(file, FileAccess::Read)) {
    return Text(TextId::CannotReadBecause, {.name = file, .reason = NameReason(*bad)});
  }
  std::error_code ec;
  if (std::filesystem::is_regular_file(platform::PathFromUtf8(file), ec)) return std::nullopt;
  return Text(TextId::CannotRead, {.name = file});
}

}  // namespace ccu::cli
