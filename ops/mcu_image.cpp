/*
 * Converts chunks of the unit's memory between raw bytes, request payloads and stored hex text.
 * ImageTexts writes the form that CheckStoredImage reads back, the one through ChunkToText and the
 * other through ChunkFromText. The functions share no state, so each can be called by itself.
 */
#include "mcu_image.h"

#include "link/frame.h"
#include "ops/commands.h"
#include "code_text.h"

namespace ccu {

std::uint8_t ChunkChecksum(const std::uint8_t* bytes, std::size_t length) {
  std::uint8_t sum = 0;
  // The cast keeps the sum modulo 256: 0xFF + 0x02 gives 0x01.
  for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return sum;
}

std::vector<std::uint8_t> BuildReadChunkRequest(std::uint16_t index) {
  // The index goes low byte first: 63 becomes 3F 00.
  const std::array<std::uint8_t, 2> payload{static_cast<std::uint8_t>(index & 0xFF),
                                            static_cast<std::uint8_t>(index >> 8)};
  return BuildRequest(CmdReadMcuData, payload);
}

std::vector<std::uint8_t> BuildWriteChunkRequest(std::uint16_t index, const ChunkData& data) {
  std::vector<std::uint8_t> payload;
  payload.reserve(2 + kChunkSize + 1);
  payload.push_back(static_cast<std::uint8_t>(index & 0xFF));
  payload.push_back(static_cast<std::uint8_t>(index >> 8));
  payload.insert(payload.end(), data.begin(), data.end());
  // The checksum covers the 128 data bytes alone, not the two index bytes before them.
  payload.push_back(ChunkChecksum(data.data(), data.size()));
  return BuildRequest(CmdWriteMcuData, payload);
}

std::string ChunkToText(const ChunkData& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kChunkTextSize);
  for (std::uint8_t b : data) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::optional<ChunkData> ChunkFromText(const std::string& text) {
  if (text.size() != kChunkTextSize) return std::nullopt;
  ChunkData data{};
  for (std::size_t k = 0; k < kChunkSize; ++k) {
    const std::uint8_t high = HexDigitValue(static_cast<std::uint8_t>(text[2 * k]));
    const std::uint8_t low = HexDigitValue(static_cast<std::uint8_t>(text[2 * k + 1]));
    // Only hex digits ever come from a read; anything else would become garbage in the unit.
    if (high == 255 || low == 255) return std::nullopt;
    // The high digit comes first, as ChunkToText writes it: "1F" gives 1 * 16 + 15 = 31.
    data[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return data;
}

StoredImage CheckStoredImage(const std::vector<std::string>& values) {
  StoredImage image;
  image.chunks.reserve(kChunkCount);
  for (int i = 0; i < kChunkCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // A list that ends early counts as bad at its first absent index: ten good values give
    // badIndex 10, with those ten left in chunks. Values past the 64th are ignored.
    const auto chunk = index < values.size() ? ChunkFromText(values[index]) : std::nullopt;
    if (!chunk) {
      image.badIndex = i;
      return image;
    }
    image.chunks.push_back(*chunk);
  }
  return image;
}

std::vector<std::string> ImageTexts(const std::vector<ChunkData>& chunks) {
  std::vector<std::string> values;
  values.reserve(chunks.size());
  for (const auto& chunk : chunks) values.push_back(ChunkToText(chunk));
  return values;
}

}  // namespace ccu
