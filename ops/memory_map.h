// The last known state of the unit's 64 chunks, kept from the memory operations' events so that a
// window opened later still shows what happened, and told on to whoever shows it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "memory_listener.h"

namespace ccu {

class MemoryMap : public MemoryListener {
 public:
  ChunkState State(int index) const { return states_.at(static_cast<std::size_t>(index)); }
  // What the unit sent for the chunk in the running or last pass, if it was read.
  const std::optional<ChunkData>& UnitData(int index) const { return unit_.at(static_cast<std::size_t>(index)); }
  // What the chunk should hold (the image sent, the backup compared with), if the pass had one.
  std::optional<ChunkData> Expected(int index) const;
  std::optional<MemoryPass> Pass() const { return pass_; }

  // Called after the map has changed; any may be empty.
  std::function<void()> onPassStarted;
  std::function<void(int index)> onChunk;
  std::function<void(const std::string& path)> onBackupWritten;

  void OnPassStarted(MemoryPass pass, std::span<const ChunkData> expected) override;
  void OnChunk(int index, ChunkState state, std::span<const std::uint8_t> unitData) override;
  void OnBackupWritten(const std::string& path) override;

 private:
  std::array<ChunkState, kChunkCount> states_{};
  std::array<std::optional<ChunkData>, kChunkCount> unit_{};
  std::vector<ChunkData> expected_;
  std::optional<MemoryPass> pass_;
};

}  // namespace ccu
