// Re-runs of a batch: the rooms of --only ROOM,ROOM or the rooms a report of an earlier run
// (--report FILE, the same document as --json) says did not succeed, and the manifest cut down to
// them before its files are checked.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cli/manifest.h"

namespace ccu::cli {

// "A104,B208" (blanks around a name skipped); nothing for an empty list or an empty name.
std::optional<std::set<std::string>> ParseRoomList(std::string_view list);

// The rooms of a batch report that failed, were interrupted or never ran. why says what is wrong
// with a file that is no such report.
std::optional<std::set<std::string>> FailedRoomsOf(const std::string& reportPath, std::string& why);

// Keeps the rows of rooms only, in the manifest's order; a room the manifest does not have is a
// problem (the manifest changed since, or a name is mistyped) and nothing runs.
void KeepRooms(Manifest& manifest, const std::set<std::string>& rooms);

}  // namespace ccu::cli
