// The controller operations: code transfer, options, memory image read, download, read-back,
// compare and erase. One state value says which queued operation runs and how far it is; every
// ending, whatever brings it, goes through End, which clears the queue once and makes the outcome.
// The controller touches no file: the session keeps what a read brings and hands in the image to
// download.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "code_text.h"
#include "config/config_ini.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "mcu_image.h"
#include "memory_listener.h"
#include "option_block.h"
#include "ops/outcome.h"
#include "tick.h"

namespace ccu {

// CGauge1: progress 0 to 100.
class ProgressGauge {
 public:
  virtual ~ProgressGauge() = default;
  virtual void SetProgress(int percent) = 0;
};

namespace op {
struct Idle {};
struct Transfer {};
// The chunks of a read so far; a pass that ends short of 64 keeps none of them.
struct ChunkReads {
  std::vector<std::optional<ChunkData>> chunks = std::vector<std::optional<ChunkData>>(kChunkCount);
};
struct Read : ChunkReads {};
struct Download {
  std::vector<ChunkData> image;
  bool verify = true;
  int acknowledged = 0;  // with status 0
  int requested = 0;     // write requests that left
};
// The read-back of a download whose 64 chunks were all acknowledged.
struct ReadBack : ChunkReads {
  std::vector<ChunkData> image;
};
struct Compare : ChunkReads {
  std::vector<ChunkData> reference;
};
}  // namespace op

using OperationState = std::variant<op::Idle, op::Transfer, op::Read, op::Download, op::ReadBack, op::Compare>;

// The queue mode an operation state stands for (idle is mode 0, as an idle queue is).
QueueMode ModeOf(const OperationState& state);

// The refusal a code transfer of codes ends in before anything is sent (a code text that does not
// parse or does not fit its frame), with the slot and text at fault; nothing when all four can go.
std::optional<Outcome> CheckCodeSet(const CodeSet& codes);

class Controller : public ReplyHandlers {
 public:
  Controller(SerialPort& port, SendQueue& queue, ProgressGauge& gauge);

  // Each Start returns the outcome of a refusal that the user is told of (port closed, a bad code
  // text, no image); nothing when the operation started or when a busy queue refused it silently.
  // "传送".
  std::optional<Outcome> StartCodeTransfer(const CodeSet& codes);
  // "读取配置信息": nothing while the queue is busy. True when the request left.
  bool ReadOptions();
  // "设置": sent whatever the queue does.
  void WriteOptions(const OptionsState& state);
  // "读取所有数据": the outcome brings the 64 chunks.
  std::optional<Outcome> StartMemoryRead();
  // "下载所有数据" of image (64 chunks). With verify on (the default) the 64 chunks are read back
  // once the last one is acknowledged; the gauge shows the download as its first half and the
  // read-back as the second.
  std::optional<Outcome> StartMemoryDownload(const StoredImage& image);
  void SetVerifyAfterDownload(bool on) { verifyAfterDownload_ = on; }
  bool VerifyAfterDownload() const { return verifyAfterDownload_; }
  // Reads the unit and compares it with reference (64 chunks); the outcome names the chunks that differ.
  std::optional<Outcome> StartCompare(const std::vector<ChunkData>& reference);
  // "擦除所有数据".
  std::optional<Outcome> EraseAll();
  // Told of every chunk of a read, download, read-back and compare; nullptr for none.
  void SetMemoryListener(MemoryListener* listener) { memory_ = listener; }

  // Stops the running queued operation before its end: nothing more is sent, and the outcome says
  // what it had done. Nothing when none runs.
  std::optional<Outcome> Abort();

  const OperationState& State() const { return state_; }
  bool Running() const { return !std::holds_alternative<op::Idle>(state_); }

  QueueMode Mode() const override { return ModeOf(state_); }
  std::optional<Outcome> OnCodeAck(std::span<const std::uint8_t> frame) override;
  std::optional<Outcome> OnOptionRead(std::span<const std::uint8_t> frame) override;
  std::optional<Outcome> OnOptionWritten(std::span<const std::uint8_t> frame) override;
  std::optional<Outcome> OnErased(std::span<const std::uint8_t> frame) override;
  std::optional<Outcome> OnChunkRead(std::span<const std::uint8_t> frame) override;
  std::optional<Outcome> OnChunkWritten(std::span<const std::uint8_t> frame) override;
  Outcome OnTimeout() override;

 private:
  void Begin(OperationState state);
  // The one way a queued operation ends: the queue cleared, the state idle, the outcome made from
  // what the state knew.
  // stoppedAt: where a memory operation stopped, when the reply says; else the one waited for.
  Outcome End(OutcomeKind kind, ReplyFault fault = ReplyFault::None, int stoppedAt = -1);
  // The chunk a memory operation stopped at: named, when it is one; -1 for another operation.
  int StoppedAt(int named) const;
  std::optional<Outcome> StartChunkReads(OperationState reads);
  std::optional<Outcome> FinishReads();
  void TellPass(MemoryPass pass, std::span<const ChunkData> expected);
  void TellChunk(int index, ChunkState state, std::span<const std::uint8_t> data = {});

  SerialPort& port_;
  SendQueue& queue_;
  ProgressGauge& gauge_;
  MemoryListener* memory_ = nullptr;
  bool verifyAfterDownload_ = true;
  OperationState state_;
};

}  // namespace ccu
