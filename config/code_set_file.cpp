#include "config/code_set_file.h"


namespace ccu {
namespace {

bool EndsWithIniAnyCase(const std::string& name) {
  static constexpr char kExt[] = ".ini";
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = name[name.size() - 4 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

}  // namespace

// A name picked in the dialog that already ends in ".ini" is used as it is: appending always would
// turn codes.ini into codes.ini.ini and leave the file the user picked untouched.
std::string ExportTargetPath(const std::string& chosen) {
  return EndsWithIniAnyCase(chosen) ? chosen : chosen + ".ini";
}

}  // namespace ccu
