// What the memory operations tell a map of the unit's 64 chunks while they run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "mcu_image.h"

namespace ccu {

// The state of one chunk as the map shows it.
enum class ChunkState {
  NotRead,   // nothing known since the pass began
  Read,      // read from the unit (by a read, or equal to the backup in a compare)
  Written,   // the unit acknowledged the write
  Verified,  // read back after the write, equal to what was sent
  Differs,   // read back or compared, not equal
};

enum class MemoryPass {
  Read,      // "读取所有数据"
  Download,  // "下载所有数据"
  Verify,    // the read-back after a download
  Compare,   // the unit against a backup
};

class MemoryListener {
 public:
  virtual ~MemoryListener() = default;
  // A pass has begun. Read, Download and Compare start from an unknown unit; Verify follows a
  // download whose chunks are all Written. expected: what the unit should hold (the image sent, the
  // backup compared with), empty for a read.
  virtual void OnPassStarted(MemoryPass pass, std::span<const ChunkData> expected) = 0;
  // Chunk index has a new state; unitData is what the unit sent for it (128 bytes), empty after a write.
  virtual void OnChunk(int index, ChunkState state, std::span<const std::uint8_t> unitData) = 0;
  // A read was kept as a new backup file.
  virtual void OnBackupWritten(const std::string& path) = 0;
};

}  // namespace ccu
