// The controller operations: code transfer, options, memory image read, download and erase.
// Windows hand in values and show the notices that come back; replies arrive through the tick.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "code_text.h"
#include "config/config_ini.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "tick.h"
#include "mcu_image.h"
#include "memory_listener.h"
#include "option_block.h"

namespace ccu {

// CGauge1: progress 0 to 100.
class ProgressGauge {
 public:
  virtual ~ProgressGauge() = default;
  virtual void SetProgress(int percent) = 0;
};

// The options dialog, filled by 0xE0 replies whether it is open or not.
class OptionsView {
 public:
  virtual ~OptionsView() = default;
  virtual void ShowOptions(const OptionsState& state) = 0;
};

class Controller : public ReplyHandlers {
 public:
  Controller(SerialPort& port, SendQueue& queue, ConfigIni config, ProgressGauge& gauge);
  // The options dialog is created after the main window; 0xE0 replies before that change nothing.
  void SetOptionsView(OptionsView* options) { options_ = options; }

  // "传送". A failed settings write comes back as the notice (the transfer has started by then).
  std::optional<Notice> StartCodeTransfer(const CodeSet& codes);
  // "读取配置信息": nothing while the queue is busy.
  void ReadOptions();
  // "设置": sent whatever the queue does.
  void WriteOptions(const OptionsState& state);
  // "读取所有数据". A read that ends in "读取成功" is also kept as a new file of the backup history
  // (backup_store.h) beside Config.ini, named with the label.
  std::optional<Notice> StartMemoryRead();
  void SetBackupLabel(std::string label) { backupLabel_ = std::move(label); }
  // "下载所有数据". With verify on (the default) the 64 chunks are read back once the last one is
  // acknowledged, and "下载成功" comes only when every byte matches; the gauge shows the download
  // as its first half and the read-back as the second.
  std::optional<Notice> StartMemoryDownload();
  void SetVerifyAfterDownload(bool on) { verifyAfterDownload_ = on; }
  bool VerifyAfterDownload() const { return verifyAfterDownload_; }
  // Reads the unit and compares it with reference (64 chunks), touching neither McuData nor the
  // backups; the differing chunks are told to the memory listener and named in the closing notice.
  std::optional<Notice> StartCompare(const std::vector<ChunkData>& reference);
  // Told of every chunk of a read, download, verify and compare; nullptr for none.
  void SetMemoryListener(MemoryListener* listener) { memory_ = listener; }
  // "擦除所有数据".
  std::optional<Notice> EraseAll();

  std::optional<Notice> OnCodeAck(std::span<const std::uint8_t> frame) override;
  std::optional<Notice> OnOptionRead(std::span<const std::uint8_t> frame) override;
  std::optional<Notice> OnOptionWritten(std::span<const std::uint8_t> frame) override;
  std::optional<Notice> OnErased(std::span<const std::uint8_t> frame) override;
  std::optional<Notice> OnChunkRead(std::span<const std::uint8_t> frame) override;
  std::optional<Notice> OnChunkWritten(std::span<const std::uint8_t> frame) override;
  // After a download that ended early with chunks already written: the unit's memory is incomplete.
  std::optional<Notice> TakeFollowUp() override;

 private:
  // What a run of 0xFD replies is for.
  enum class ReadPurpose { Store, Verify, Compare };
  std::optional<Notice> StartChunkReads(ReadPurpose purpose);
  std::optional<Notice> FinishReads();
  void TellPass(MemoryPass pass);
  void TellChunk(int index, ChunkState state, std::span<const std::uint8_t> data = {});
  int ReadProgress(std::uint16_t index) const;

  SerialPort& port_;
  SendQueue& queue_;
  ConfigIni config_;
  ProgressGauge& gauge_;
  OptionsView* options_ = nullptr;
  // Chunks of the running read; written to Config.ini together once all 64 have arrived.
  std::vector<std::optional<ChunkData>> pendingChunks_;
  ReadPurpose purpose_ = ReadPurpose::Store;
  // The image sent by the running download, or the backup of the running compare.
  std::vector<ChunkData> expected_;
  bool verifyAfterDownload_ = true;
  // Set for the download that the running verify follows: its gauge runs on from the middle.
  bool downloadVerifying_ = false;
  std::string backupLabel_;
  MemoryListener* memory_ = nullptr;
  // The running download: set when it starts, reset when it completes or its end is reported.
  bool downloadRunning_ = false;
  int chunksWritten_ = 0;  // acknowledged with status 0
};

}  // namespace ccu
