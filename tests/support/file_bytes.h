// Files read and written byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ccu::test {

// Moves whole files to and from strings in binary mode, so line endings and zero bytes stay
// unchanged.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, just as an empty file does.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Non-fatal: the test is marked failed but runs on.
  if (!out.good()) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace ccu::test
