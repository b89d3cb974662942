// The preset library from the command line: `presets`, `codes --preset MAKER/MODEL` and a
// manifest's "preset:MAKER/MODEL" cell, over the same two libraries the preset dialog lists.
#pragma once

#include <QJsonObject>
#include <cstdio>
#include <string>

namespace ccu::cli {

// The model file a preset name stands for; empty with *error (unknown, with the nearest names).
std::string PresetFile(const std::string& name, std::string* error);
// A manifest's codes cell: a file as it stands, or the model file of "preset:MAKER/MODEL".
std::string CodesFileOfCell(const std::string& cell, std::string* error);
// `ccu-cli presets`: one line a model (MAKER/MODEL, link, shipped or user, source), or JSON.
int RunPresets(std::FILE* out, QJsonObject* report);

}  // namespace ccu::cli
