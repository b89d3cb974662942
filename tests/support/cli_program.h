// The programs of the build as the tests run them (build/ccu-cli beside the test, CCU_BUILD_DIR
// naming the build), and the text files ccu-cli reads and writes, byte for byte.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_bytes.h"

namespace ccu::test {

inline std::string ProgramPath(const std::string& program) {
  const char* dir = std::getenv("CCU_BUILD_DIR");
  return (dir ? std::string(dir) : std::string(".")) + "/" + program;
}

inline std::string CliPath() { return ProgramPath("ccu-cli"); }

inline std::string ReadText(const std::filesystem::path& file) { return ReadFileBytes(file); }
inline void WriteText(const std::filesystem::path& file, const std::string& text) { WriteFileBytes(file, text); }

}  // namespace ccu::test
