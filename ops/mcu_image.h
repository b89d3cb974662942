// The unit's 8 KB memory as 64 chunks of 128 bytes, on the wire and in section McuData.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ccu {

inline constexpr int kLastChunkIndex = 63;
inline constexpr int kChunkCount = kLastChunkIndex + 1;
inline constexpr std::size_t kChunkSize = 128;
inline constexpr std::size_t kChunkReplySize = 135;   // 0xFD reply
inline constexpr std::size_t kWriteReplySize = 7;     // 0xFB reply
inline constexpr std::size_t kChunkTextSize = 2 * kChunkSize;

using ChunkData = std::array<std::uint8_t, kChunkSize>;

// The 8-bit sum of the bytes.
std::uint8_t ChunkChecksum(const std::uint8_t* bytes, std::size_t length);

std::vector<std::uint8_t> BuildReadChunkRequest(std::uint16_t index);                      // 6 bytes
std::vector<std::uint8_t> BuildWriteChunkRequest(std::uint16_t index, const ChunkData& data);  // 135 bytes

// 256 uppercase hex digits.
std::string ChunkToText(const ChunkData& data);
// The 64 chunks as the values of section McuData (value i under key i).
std::vector<std::string> ImageTexts(const std::vector<ChunkData>& chunks);
// A stored value back to bytes: exactly 256 hex digits, either case; nothing otherwise.
std::optional<ChunkData> ChunkFromText(const std::string& text);

// The outcome of checking the stored image (section McuData, values 0 to 63) before a download.
struct StoredImage {
  std::vector<ChunkData> chunks;  // all 64 when the image is good
  int badIndex = -1;              // first index whose value is missing or not 256 hex digits
};
StoredImage CheckStoredImage(const std::vector<std::string>& values);

}  // namespace ccu
