/*
 * Records the latest memory pass, with the state, unit bytes and expected bytes of its chunks, and
 * calls the optional callbacks after its own update, so that a callback asking the map sees the
 * new values.
 */
#include "ops/memory_map.h"

#include <algorithm>

namespace ccu {

std::optional<ChunkData> MemoryMap::Expected(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= expected_.size()) return std::nullopt;
  return expected_[static_cast<std::size_t>(index)];
}

void MemoryMap::OnPassStarted(MemoryPass pass, std::span<const ChunkData> expected) {
  pass_ = pass;
  expected_.assign(expected.begin(), expected.end());
  // The read-back keeps the map of the download it checks until each chunk is read again.
  if (pass != MemoryPass::Verify) states_.fill(ChunkState::NotRead);
  // Cleared for a read-back too, so UnitData holds nothing from an earlier pass.
  unit_.fill(std::nullopt);
  if (onPassStarted) onPassStarted();
}

void MemoryMap::OnChunk(int index, ChunkState state, std::span<const std::uint8_t> unitData) {
  if (index < 0 || index >= kChunkCount) return;
  const auto i = static_cast<std::size_t>(index);
  states_[i] = state;
  // Any other length, such as the empty span after a write, changes the state but leaves unit_ as
  // it was.
  if (unitData.size() == kChunkSize) {
    ChunkData data;
    std::copy(unitData.begin(), unitData.end(), data.begin());
    unit_[i] = data;
  }
  if (onChunk) onChunk(index);
}

void MemoryMap::OnBackupWritten(const std::string& path) {
  if (onBackupWritten) onBackupWritten(path);
}

}  // namespace ccu
