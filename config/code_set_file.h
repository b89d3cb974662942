// Import and export of code sets: section Option of an INI file of the user's choice.
#pragma once

#include <string>

#include "config/config_ini.h"

namespace ccu {

inline constexpr const char* kCodeSetFilter = "Text files (*.ini)|*.ini|All files (*.*)|*.*";

// The chosen save name with ".ini" appended unless it already ends in ".ini" (any case).
std::string ExportTargetPath(const std::string& chosen);

}  // namespace ccu
