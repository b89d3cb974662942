// The files of ccu-cli's steps, checked and read before a unit is asked anything, and the image a
// read brought kept: each check and each read once, for a single command and a batch alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/unit_runner.h"
#include "config/config_ini.h"
#include "ops/mcu_image.h"

namespace ccu::cli {

// Whether the image can be kept in file (replaced keeping its other sections, or created in its
// folder), tried without changing anything: refused for a name Windows keeps for a device or does
// not take, a folder, a file the save could not read back (over the size bound), a read-only file,
// a folder that takes no new file and a missing folder.
std::optional<FileProblem> CheckImageTarget(const std::string& file);

// The image of section McuData of file. A file that cannot be read is a problem; an image that is
// empty or holds a value that is no chunk is the outcome op refuses with (NoImage, BadImage).
struct ImageInput {
  StoredImage image;
  std::optional<Outcome> refused;
};
std::variant<ImageInput, FileProblem> ReadImageFile(const std::string& file, Operation op);

// The code set of section Option of a file, or of the model file of "preset:MAKER/MODEL".
std::variant<CodeSet, FileProblem> ReadCodeSetFile(const std::string& cell);

// Keeps a read's image: into file (Read) or as a new file of the folder (Backup, labelled by room).
std::optional<FileProblem> KeepImage(StepKind kind, const std::string& file, const std::string& room,
                                     const std::vector<ChunkData>& image, std::string* written);

}  // namespace ccu::cli
