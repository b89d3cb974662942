#include "controller.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include "config/backup_store.h"
#include "link/frame.h"
#include "ops/commands.h"

namespace ccu {

namespace {

Notice PortClosed() { return {"串口未开", "com error"}; }
Notice ChipError() { return {"与24C64通讯错误", "MCU 数据"}; }

struct CodeSlot {
  const std::string CodeSet::*text;
  std::uint8_t command;
  const char* errorText;
};
// Slot order is the order the unit expects them in.
constexpr std::array<CodeSlot, 4> kCodeSlots{{
    {&CodeSet::open, CmdSetCodeOpen, "数据有错，检查开代码"},
    {&CodeSet::close, CmdSetCodeClose, "数据有错，检查关代码"},
    {&CodeSet::video, CmdSetCodeVideo, "数据有错，检查视频代码"},
    {&CodeSet::rgb, CmdSetCodeRgb, "数据有错，检查电脑代码"},
}};
constexpr std::uint32_t kLinkSlot = 4;

// Reply fields shared by 0xFD and 0xFB.
constexpr std::size_t kIndexByte = 4;
constexpr std::size_t kDataByte = 6;
constexpr std::size_t kChecksumByte = kDataByte + kChunkSize;
constexpr std::size_t kStatusByte = 6;

std::uint16_t ReplyIndex(std::span<const std::uint8_t> frame) {
  if (frame.size() < kIndexByte + 2) return 0;  // too short to carry one; the length test rejects it
  return static_cast<std::uint16_t>(frame[kIndexByte] | (frame[kIndexByte + 1] << 8));
}

int ProgressOf(std::uint16_t index, unsigned span = 100) {
  return static_cast<int>(static_cast<unsigned>(index) * span / static_cast<unsigned>(kLastChunkIndex));
}
// With verify on, the download and its read-back each fill half of the gauge.
constexpr unsigned kHalfGauge = 50;

// "第 17、40 块"
std::string ChunkList(const std::vector<int>& indexes) {
  std::string text = "第 ";
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (i) text += "、";
    text += std::to_string(indexes[i]);
  }
  return text + " 块";
}

void Load(SendQueue& queue, const std::vector<std::uint8_t>& frame, std::uint32_t slot) {
  queue.AddFrame(frame.data(), slot, static_cast<std::uint32_t>(frame.size()));
}

}  // namespace

Controller::Controller(SerialPort& port, SendQueue& queue, ConfigIni config, ProgressGauge& gauge)
    : port_(port), queue_(queue), config_(std::move(config)), gauge_(gauge) {}

std::optional<Notice> Controller::StartCodeTransfer(const CodeSet& codes) {
  if (port_.Closed) return PortClosed();
  if (queue_.Busy) return std::nullopt;
  queue_.Clear();
  downloadRunning_ = false;

  std::vector<std::uint8_t> bytes;
  for (std::uint32_t slot = 0; slot < kCodeSlots.size(); ++slot) {
    const CodeSlot& code = kCodeSlots[slot];
    // A longer code would not fit its slot and the unit would get a truncated command.
    if (ParseCodeText(codes.*code.text, bytes) != ParseResult::Ok || bytes.size() > kMaxCodeBytes) {
      return Notice{code.errorText, "com error"};
    }
    Load(queue_, BuildRequest(code.command, bytes), slot);
  }
  const std::array<std::uint8_t, 2> link{ParityCode(codes.parity), BaudCode(codes.baudRate)};
  Load(queue_, BuildRequest(CmdSetPrjLink, link), kLinkSlot);
  StartQueue(queue_, QueueMode::CodeTransfer);

  // Saved at once, whatever the unit answers later, in one replacement of the file: a crash or a
  // failing write leaves the old code set or the new one, never half of each.
  return config_.SaveCodeSet(codes);
}

std::optional<Notice> Controller::OnCodeAck(std::span<const std::uint8_t> frame) {
  if (ModeOf(queue_) != QueueMode::CodeTransfer) return std::nullopt;
  if (queue_.SendNext() == SendResult::Sent) return std::nullopt;
  queue_.Clear();
  if (frame.size() > 3 && frame[3] == CmdSetPrjLink) return Notice{"下载完毕", "投影机设置"};
  return std::nullopt;
}

void Controller::ReadOptions() {
  if (queue_.Busy) return;
  const auto request = BuildReadOptionRequest();
  port_.Write(static_cast<std::uint32_t>(request.size()), request.data());
}

void Controller::WriteOptions(const OptionsState& state) {
  const auto request = BuildWriteOptionRequest(state);
  port_.Write(static_cast<std::uint32_t>(request.size()), request.data());
}

std::optional<Notice> Controller::OnOptionRead(std::span<const std::uint8_t> frame) {
  const auto state = OptionsFromReply(frame);
  if (state && options_) options_->ShowOptions(*state);
  return std::nullopt;
}

std::optional<Notice> Controller::OnOptionWritten(std::span<const std::uint8_t>) {
  return Notice{"设置成功", "OK"};
}

std::optional<Notice> Controller::StartMemoryRead() { return StartChunkReads(ReadPurpose::Store); }

std::optional<Notice> Controller::StartCompare(const std::vector<ChunkData>& reference) {
  if (reference.size() != static_cast<std::size_t>(kChunkCount)) return Notice{"没有可用数据", "ERR"};
  if (port_.Closed) return PortClosed();
  if (queue_.Busy) return std::nullopt;
  expected_ = reference;
  return StartChunkReads(ReadPurpose::Compare);
}

std::optional<Notice> Controller::StartChunkReads(ReadPurpose purpose) {
  if (port_.Closed) return PortClosed();
  if (queue_.Busy) return std::nullopt;
  queue_.Clear();
  downloadRunning_ = false;
  for (int i = 0; i < kChunkCount; ++i) {
    Load(queue_, BuildReadChunkRequest(static_cast<std::uint16_t>(i)), static_cast<std::uint32_t>(i));
  }
  purpose_ = purpose;
  if (purpose != ReadPurpose::Verify) downloadVerifying_ = false;
  pendingChunks_.assign(kChunkCount, std::nullopt);
  // A verify goes on from the middle of the gauge, where its download left it.
  if (purpose != ReadPurpose::Verify) gauge_.SetProgress(0);
  TellPass(purpose == ReadPurpose::Store    ? MemoryPass::Read
           : purpose == ReadPurpose::Verify ? MemoryPass::Verify
                                            : MemoryPass::Compare);
  StartQueue(queue_, QueueMode::MemoryRead);
  return std::nullopt;
}

void Controller::TellPass(MemoryPass pass) {
  if (!memory_) return;
  if (pass == MemoryPass::Read) {
    memory_->OnPassStarted(pass, {});
  } else {
    memory_->OnPassStarted(pass, expected_);
  }
}

void Controller::TellChunk(int index, ChunkState state, std::span<const std::uint8_t> data) {
  if (memory_) memory_->OnChunk(index, state, data);
}

int Controller::ReadProgress(std::uint16_t index) const {
  if (purpose_ == ReadPurpose::Verify && downloadVerifying_) {
    return static_cast<int>(kHalfGauge) + ProgressOf(index, 100 - kHalfGauge);
  }
  return ProgressOf(index);
}

std::optional<Notice> Controller::OnChunkRead(std::span<const std::uint8_t> frame) {
  const std::uint16_t index = ReplyIndex(frame);
  if (ModeOf(queue_) != QueueMode::MemoryRead) return std::nullopt;
  const SendResult sent = queue_.SendNext();  // the next request leaves before this reply is judged

  if (frame.size() != kChunkReplySize) {
    queue_.Clear();
    return ChipError();
  }
  gauge_.SetProgress(ReadProgress(index));
  if (ChunkChecksum(frame.data() + kDataByte, kChunkSize) != frame[kChecksumByte]) {
    queue_.Clear();
    return Notice{"出错", "ERR"};
  }
  // The index the unit sends is trusted; one outside the image has no key to go under.
  if (index < pendingChunks_.size()) {
    ChunkData data;
    std::copy_n(frame.begin() + kDataByte, kChunkSize, data.begin());
    pendingChunks_[index] = data;
    ChunkState state = ChunkState::Read;
    if (purpose_ != ReadPurpose::Store && index < expected_.size()) {
      const bool same = data == expected_[index];
      state = same ? (purpose_ == ReadPurpose::Verify ? ChunkState::Verified : ChunkState::Read) : ChunkState::Differs;
    }
    TellChunk(index, state, data);
  }
  if (sent != SendResult::NothingLeft) return std::nullopt;

  // The last reply names another chunk: the image is not known to be whole.
  if (index != kLastChunkIndex) {
    queue_.Clear();
    return ChipError();
  }
  return FinishReads();
}

std::optional<Notice> Controller::FinishReads() {
  // A unit that repeated an index has left a hole; a partial image must never replace a whole one,
  // and a verify with a chunk never read back has not verified it.
  for (const auto& chunk : pendingChunks_) {
    if (!chunk) {
      queue_.Clear();
      return ChipError();
    }
  }
  queue_.Clear();

  if (purpose_ != ReadPurpose::Store) {
    std::vector<int> differing;
    for (int i = 0; i < kChunkCount; ++i) {
      if (i >= static_cast<int>(expected_.size()) || *pendingChunks_[i] != expected_[i]) differing.push_back(i);
    }
    const bool verify = purpose_ == ReadPurpose::Verify;
    downloadVerifying_ = false;
    if (verify) {
      if (differing.empty()) return Notice{"下载成功", "MCU 数据"};
      return Notice{"写入后校验失败：" + ChunkList(differing) + "与存储的数据不同", "校验错误"};
    }
    if (differing.empty()) return Notice{"设备中的数据与备份相同", "存储映像"};
    return Notice{ChunkList(differing) + "与备份不同", "存储映像"};
  }

  std::vector<std::string> values;
  values.reserve(kChunkCount);
  for (const auto& chunk : pendingChunks_) values.push_back(ChunkToText(*chunk));
  if (auto failed = config_.SaveMcuData(values)) return failed;
  // After McuData: a backup that cannot be written must not cost the image just read.
  std::string backup;
  if (auto failed = BackupStore(config_.BackupDir()).Write(values, backupLabel_, std::time(nullptr), &backup)) {
    return failed;
  }
  if (memory_) memory_->OnBackupWritten(backup);
  return Notice{"读取成功", "MCU 数据"};
}

std::optional<Notice> Controller::StartMemoryDownload() {
  if (port_.Closed) return PortClosed();
  if (queue_.Busy) return std::nullopt;
  queue_.Clear();
  // Every stored value is checked before the first frame leaves.
  std::optional<Notice> unread;
  const StoredImage image = CheckStoredImage(config_.ReadMcuData(kChunkCount, &unread));
  gauge_.SetProgress(0);
  if (unread) return unread;
  if (image.badIndex >= 0) {
    queue_.Clear();
    return Notice{image.badIndex == 0 ? "没有可用数据" : "数据格式错误", "ERR"};
  }
  for (int i = 0; i < kChunkCount; ++i) {
    Load(queue_, BuildWriteChunkRequest(static_cast<std::uint16_t>(i), image.chunks[i]),
         static_cast<std::uint32_t>(i));
  }
  expected_ = image.chunks;
  downloadVerifying_ = verifyAfterDownload_;
  TellPass(MemoryPass::Download);
  StartQueue(queue_, QueueMode::MemoryDownload);
  downloadRunning_ = queue_.Busy;
  chunksWritten_ = 0;
  return std::nullopt;
}

std::optional<Notice> Controller::OnChunkWritten(std::span<const std::uint8_t> frame) {
  const std::uint16_t index = ReplyIndex(frame);
  if (ModeOf(queue_) != QueueMode::MemoryDownload) return std::nullopt;
  const SendResult sent = queue_.SendNext();  // the next chunk leaves before this reply is judged

  if (frame.size() != kWriteReplySize) {
    queue_.Clear();
    return Notice{"出错", "ERR"};
  }
  gauge_.SetProgress(downloadVerifying_ ? ProgressOf(index, kHalfGauge) : ProgressOf(index));
  if (frame[kStatusByte] != 0) {
    queue_.Clear();
    return ChipError();
  }
  if (index < kChunkCount) TellChunk(index, ChunkState::Written);
  if (sent != SendResult::NothingLeft) {
    ++chunksWritten_;
    return std::nullopt;
  }
  queue_.Clear();
  // The last reply names another chunk: the last chunk is not known to be written.
  if (index != kLastChunkIndex) return ChipError();
  ++chunksWritten_;
  downloadRunning_ = false;
  // The unit's status 0 says it took the chunk, not that it stored it right.
  if (downloadVerifying_) return StartChunkReads(ReadPurpose::Verify);
  return Notice{"下载成功", "MCU 数据"};
}

std::optional<Notice> Controller::TakeFollowUp() {
  // A read-back that ended early leaves a unit that took every chunk but was never checked.
  if (purpose_ == ReadPurpose::Verify && downloadVerifying_ && !queue_.Busy) {
    downloadVerifying_ = false;
    return Notice{"全部 64 块已写入，但写入后校验未完成：设备中的数据未经核对，请重新下载所有数据", "MCU 数据"};
  }
  if (!downloadRunning_ || ModeOf(queue_) == QueueMode::MemoryDownload) return std::nullopt;
  downloadRunning_ = false;
  // Nothing acknowledged: the unit still holds what it held before.
  if (chunksWritten_ == 0) return std::nullopt;
  return Notice{"单片机存储器数据不完整：已写入 " + std::to_string(chunksWritten_) + " 块（共 " +
                    std::to_string(kChunkCount) + " 块），请重新下载所有数据以恢复",
                "MCU 数据"};
}

std::optional<Notice> Controller::EraseAll() {
  if (port_.Closed) return PortClosed();
  if (queue_.Busy) return std::nullopt;
  const auto request = BuildRequest(CmdEraseAll);
  port_.Write(static_cast<std::uint32_t>(request.size()), request.data());
  return std::nullopt;
}

std::optional<Notice> Controller::OnErased(std::span<const std::uint8_t>) { return Notice{"擦除成功", "OK"}; }

}  // namespace ccu
