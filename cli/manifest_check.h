// A batch manifest made safe to run from any folder: its paths are taken from the manifest's own
// folder, and every file it names is read and checked, every backup folder made or found writable,
// before any unit is asked. What fails is reported with its line; a manifest with a problem sends
// nothing.
#pragma once

#include <set>
#include <string>

#include "cli/manifest.h"

namespace ccu::cli {

// Reads the manifest at path (through the config layer's bounded read), parses it, keeps the rows
// of rooms (all when null) and checks those. The rows' backup, codes and download are absolute
// paths afterwards (relative ones joined to the manifest's folder).
Manifest LoadManifest(const std::string& path, const std::set<std::string>* rooms = nullptr);

// The part of LoadManifest after the parse: keeps the rows of rooms (all when null), then
// resolves and checks them against the folder of the manifest at manifestPath.
void PrepareManifest(Manifest& manifest, const std::string& manifestPath, const std::set<std::string>* rooms);

// Resolves and checks the rows; folder is the manifest's folder.
void ResolveAndCheck(Manifest& manifest, const std::string& folder);

}  // namespace ccu::cli
