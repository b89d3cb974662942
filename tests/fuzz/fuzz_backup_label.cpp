// The label a backup's file is named by (a room of a manifest, the label typed in the window). The
// input is a label as typed.
//
// Asserted: the cleaned label fits its bound, is a name every system takes (none of < > : " / \ |
// ? *, no control or direction character, no blank at the start, no dot or blank at the end),
// never cuts a character of a well-formed label in half, and cleaning it again changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/backup_store.h"
#include "fuzz_check.h"
#include "utf8_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu;
  using namespace ccu::fuzz;
  const std::string label(reinterpret_cast<const char*>(data), size);
  const std::string clean = CleanBackupLabel(label);

  CHECK(clean.size() <= kMaxLabelBytes);
  CHECK(clean.find_first_of("<>:\"/\\|?*") == std::string::npos);
  for (const char c : clean) CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  if (!clean.empty()) {
    CHECK(clean.front() != ' ' && clean.front() != '\t');
    CHECK(clean.back() != ' ' && clean.back() != '.');
  }
  if (IsUtf8(label)) {
    CHECK(IsUtf8(clean));
    CHECK(IsSafeText(clean));
  }
  CHECK(CleanBackupLabel(clean) == clean);
  return 0;
}
