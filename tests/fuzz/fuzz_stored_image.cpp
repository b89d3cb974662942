// The check of a stored memory image before a download. The input is a Config.ini.
//
// Asserted for CheckStoredImage of what Config.ini holds: either all 64 chunks are good and badIndex is -1, or badIndex is
// the first key whose value is not exactly 256 hexadecimal digits and the chunks before it are
// those of the good keys; every chunk is its key's value read as hex (either case), and its
// download frame is the 135 bytes of that chunk with the right header and checksum.
// For ChunkFromText on the input itself: it accepts exactly 256 hex digits and gives back the
// bytes whose text, in upper case, is the input.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_ini.h"
#include "config/ini_file.h"
#include "ops/mcu_image.h"
#include "fuzz_check.h"

namespace ccu::fuzz {
namespace {

std::string dir;
std::string path;

void RemoveDir() {
  if (dir.empty()) return;
  unlink(path.c_str());
  rmdir(dir.c_str());
}

bool IsChunkText(const std::string& s) {
  if (s.size() != 256) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void CheckChunk(const std::string& text, const ChunkData& chunk, int index) {
  CHECK(ChunkToText(chunk) == Upper(text));
  const std::vector<std::uint8_t> frame = BuildWriteChunkRequest(static_cast<std::uint16_t>(index), chunk);
  CHECK(frame.size() == 135);
  CHECK(frame[0] == 0x75 && frame[1] == 0x84 && frame[2] == 0x00 && frame[3] == 0xFB);
  CHECK(frame[4] == index && frame[5] == 0);
  unsigned sum = 0;
  for (std::size_t k = 0; k < 128; ++k) {
    CHECK(frame[6 + k] == chunk[k]);
    sum += chunk[k];
  }
  CHECK(frame[134] == (sum & 0xFF));
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace ccu::fuzz;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string templ = std::string(base) + "/ccu-fuzz-image-XXXXXX";
  CHECK(mkdtemp(templ.data()) != nullptr);
  dir = templ;
  path = dir + "/Config.ini";
  std::atexit(RemoveDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu::fuzz;
  const std::string input(reinterpret_cast<const char*>(data), size);

  const auto direct = ccu::ChunkFromText(input);
  CHECK(direct.has_value() == IsChunkText(input));
  if (direct) CheckChunk(input, *direct, 0);

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  CHECK(fd >= 0);
  CHECK(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
  close(fd);

  const ccu::StoredImage image = ccu::CheckStoredImage(ccu::ConfigIni(path).ReadMcuData(ccu::kChunkCount));
  const ccu::IniFile ini(path);
  CHECK(image.badIndex >= -1 && image.badIndex <= 63);
  const std::size_t good = image.badIndex < 0 ? 64 : static_cast<std::size_t>(image.badIndex);
  CHECK(image.chunks.size() == good);
  for (std::size_t i = 0; i < good; ++i) {
    const std::string value = ini.ReadString("McuData", std::to_string(i), "0");
    CHECK(IsChunkText(value));
    CheckChunk(value, image.chunks[i], static_cast<int>(i));
  }
  if (image.badIndex >= 0) CHECK(!IsChunkText(ini.ReadString("McuData", std::to_string(image.badIndex), "0")));
  return 0;
}
