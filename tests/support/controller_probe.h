// The session's operations driven one step at a time, as the window's buttons drive them, with
// each refusal handed back as the first box it would show instead of being shown.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ops/notices.h"
#include "ops/session.h"

namespace ccu::test {

// The mode the queue was started in, as the tick saw it.
inline QueueMode ModeOf(const SendQueue& queue) { return static_cast<QueueMode>(queue.Mode); }

class ControllerProbe {
 public:
  explicit ControllerProbe(Session& session) : session_(session), ops_(session.Ops()) {}

  static std::optional<Notice> FirstBox(const std::optional<Outcome>& outcome) {
    if (!outcome) return std::nullopt;
    const std::vector<Notice> notices = NoticesFor(*outcome, NoticeLanguage::Chinese);
    if (notices.empty()) return std::nullopt;
    return notices.front();
  }

  // "传送" as the session runs it: the code set is saved once the transfer has started, and a
  // failed save is what comes back.
  std::optional<Notice> StartCodeTransfer(const CodeSet& codes) {
    const bool wasBusy = session_.IsBusy();
    if (auto refused = FirstBox(ops_.StartCodeTransfer(codes))) return refused;
    if (!wasBusy && session_.IsBusy() && session_.HasConfig()) return FileFailureNotice(session_.Config().SaveCodeSet(codes), session_.Language());
    return std::nullopt;
  }
  std::optional<Notice> StartMemoryRead() { return FirstBox(ops_.StartMemoryRead()); }
  // The image of Config.ini, checked as the session checks it.
  std::optional<Notice> StartMemoryDownload() {
    StoredImage image;
    if (session_.IsOpen() && !session_.IsBusy() && session_.HasConfig()) {
      image = CheckStoredImage(session_.Config().ReadMcuData(kChunkCount));
    }
    return FirstBox(ops_.StartMemoryDownload(image));
  }
  std::optional<Notice> StartCompare(const std::vector<ChunkData>& reference) {
    return FirstBox(ops_.StartCompare(reference));
  }
  std::optional<Notice> EraseAll() { return FirstBox(ops_.EraseAll()); }
  void ReadOptions() { ops_.ReadOptions(); }
  void WriteOptions(const OptionsState& state) { ops_.WriteOptions(state); }
  std::optional<Notice> OnChunkRead(std::span<const std::uint8_t> frame) { return FirstBox(ops_.OnChunkRead(frame)); }
  std::optional<Notice> OnCodeAck(std::span<const std::uint8_t> frame) { return FirstBox(ops_.OnCodeAck(frame)); }

  void SetVerifyAfterDownload(bool on) { session_.SetVerifyAfterDownload(on); }
  bool VerifyAfterDownload() const { return session_.VerifyAfterDownload(); }
  void SetBackupLabel(std::string label) { session_.SetBackupLabel(std::move(label)); }
  void SetOptionsView(OptionsView* view) { session_.SetOptionsView(view); }
  void SetMemoryListener(MemoryListener* listener) { session_.SetMemoryListener(listener); }

 private:
  Session& session_;
  Controller& ops_;
};

}  // namespace ccu::test
