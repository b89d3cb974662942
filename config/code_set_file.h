// Import and export of code sets: section Option of an INI file of the user's choice.
#pragma once

#include <string>

#include "main_settings.h"

namespace ccu {

inline constexpr const char* kCodeSetFilter = "Text files (*.ini)|*.ini|All files (*.*)|*.*";

// The chosen save name with ".ini" appended unless it already ends in ".ini" (any case).
std::string ExportTargetPath(const std::string& chosen);

// Writes Open, Close, Video, Rgb, BaudRate and, for one of the three parity names, Parity as its
// digit, into section Option of target; other content of target stays. Throws IniWriteError.
void ExportCodeSet(const std::string& target, const CodeSet& codes);

}  // namespace ccu
