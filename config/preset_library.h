// The projector preset library: folder Prj232Code beside the executable, one sub-folder per
// series, one INI file per model. Listing and the dialog's values, without any window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config_ini.h"
#include "config/platform/file_attributes.h"

namespace ccu {

// The word a Windows folder search reports for this entry (see config/platform/file_attributes.h).
std::uint32_t AttributeWord(const std::filesystem::path& entry);

// The order in which an NTFS folder lists its entries: names compared as UTF-16 code units after
// upper-casing, so letter case does not count. Names that differ only in case (possible here,
// not on Windows) follow in byte order, so a folder lists the same at every start.
bool ListingOrderLess(const std::string& a, const std::string& b);

// Series names of the library in exeDir + "Prj232Code", in listing order.
std::vector<std::string> ListSeries(const std::string& exeDir);
// Model names (".ini" included) of one series, in listing order.
std::vector<std::string> ListModels(const std::string& exeDir, const std::string& series);
std::string ModelPath(const std::string& exeDir, const std::string& series, const std::string& model);

}  // namespace ccu
