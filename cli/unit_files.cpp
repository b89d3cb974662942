#include "cli/unit_files.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/preset_source.h"
#include "config/app_paths.h"
#include "config/backup_store.h"
#include "config/file_names.h"
#include "config/platform/file_replace.h"
#include "config/platform/utf8_path.h"

namespace ccu::cli {

namespace {

namespace fs = std::filesystem;

FileProblem Problem(FileFailureKind kind, FileAccess access, const std::string& path, std::string systemText,
                    std::string text) {
  FileProblem p;
  p.failure.kind = kind;
  p.failure.access = access;
  p.failure.path = path;
  p.failure.systemText = std::move(systemText);
  p.text = std::move(text);
  return p;
}

// reason: the line's words; systemText: the system's own, when they are the system's.
FileProblem Unwritable(FileFailureKind kind, const std::string& file, const std::string& reason,
                       const std::string& systemText = {}) {
  return Problem(kind, FileAccess::Write, file, systemText, Text(TextId::CannotWrite, {.name = file, .reason = reason}));
}

// The words for a name Windows keeps for a device or does not take.
std::string NameReason(const FileFailure& bad) {
  return Text(bad.kind == FileFailureKind::ReservedName ? TextId::ReservedName : TextId::BadName);
}

// A file that is not there, a folder or no regular file: "cannot read FILE: REASON", as the
// manifest's check says it.
std::optional<FileProblem> NotReadable(const std::string& file) {
  if (const auto bad = FileNameFailure(file, FileAccess::Read)) {
    return Problem(bad->kind, FileAccess::Read, file, {},
                   Text(TextId::CannotReadBecause, {.name = file, .reason = NameReason(*bad)}));
  }
  std::error_code ec;
  const fs::file_status status = fs::status(platform::PathFromUtf8(file), ec);
  if (fs::is_regular_file(status)) return std::nullopt;
  if (fs::is_directory(status)) {
    const std::string why = Text(TextId::IsAFolder);
    return Problem(FileFailureKind::IsFolder, FileAccess::Read, file, {},
                   Text(TextId::CannotReadBecause, {.name = file, .reason = why}));
  }
  const bool there = fs::exists(status);
  const std::string why = there ? (ec ? ec.message() : std::string()) : Text(BatchText::ManifestNoFile);
  return Problem(there ? FileFailureKind::Other : FileFailureKind::NotFound, FileAccess::Read, file,
                 ec ? ec.message() : std::string(),
                 why.empty() ? Text(TextId::CannotRead, {.name = file})
                             : Text(TextId::CannotReadBecause, {.name = file, .reason = why}));
}

// What the config layer said, in the error box's words.
FileProblem FromConfig(const FileFailure& failure) { return {failure, FileFailureText(failure, RunLanguage())}; }

}  // namespace

std::optional<FileProblem> CheckImageTarget(const std::string& file) {
  // A file Windows could not hold is refused everywhere: it could not be copied to the PC on site.
  if (const auto bad = FileNameFailure(file, FileAccess::Write)) return Unwritable(bad->kind, file, NameReason(*bad));
  const fs::path path = platform::PathFromUtf8(file);
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (fs::is_directory(path, ec)) return Unwritable(FileFailureKind::IsFolder, file, Text(TextId::IsAFolder));
    // The save reads the file first to keep its other sections: one it could not read is refused
    // now, before the unit is asked for an image that would then be lost.
    const auto size = fs::file_size(path, ec);
    if (!ec && size > platform::kMaxReadBytes) {
      FileProblem p = Unwritable(FileFailureKind::TooLarge, file, platform::TooLargeReason(size));
      p.failure.size = size;
      return p;
    }
    if (platform::IsReadOnlyFile(file)) {
      return Unwritable(FileFailureKind::PermissionDenied, file, std::strerror(EACCES), std::strerror(EACCES));
    }
    return std::nullopt;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string folderName = platform::Utf8FromPath(folder);
  if (!fs::is_directory(folder, ec)) {
    return Unwritable(FileFailureKind::NotFound, file, Text(TextId::NoSuchFolder, {.name = folderName}));
  }
  // The same test the window makes of its own folder.
  if (!FolderTakesNewFiles(folderName + "/")) {
    return Unwritable(FileFailureKind::PermissionDenied, file, std::strerror(EACCES), std::strerror(EACCES));
  }
  return std::nullopt;
}

std::variant<ImageInput, FileProblem> ReadImageFile(const std::string& file, Operation op) {
  if (auto problem = NotReadable(file)) return *problem;
  FileFailure unread;
  const auto values = ConfigIni(file).ReadMcuData(kChunkCount, &unread);
  if (unread.Failed()) return FromConfig(unread);
  ImageInput input{CheckStoredImage(values), std::nullopt};
  if (input.image.badIndex >= 0) {
    Outcome refused = ImageRefused(op, input.image.badIndex);
    refused.path = file;
    input.refused = refused;
  }
  return input;
}

std::variant<CodeSet, FileProblem> ReadCodeSetFile(const std::string& cell) {
  std::string unknown;
  const std::string file = CodesFileOfCell(cell, &unknown);
  if (!unknown.empty()) return Problem(FileFailureKind::NotFound, FileAccess::Read, cell, unknown, unknown);
  if (auto problem = NotReadable(file)) return *problem;
  FileFailure unread;
  CodeSet codes = ReadInfoFromIniFile(file, &unread);
  if (unread.Failed()) return FromConfig(unread);
  return codes;
}

std::optional<FileProblem> KeepImage(StepKind kind, const std::string& file, const std::string& room,
                                     const std::vector<ChunkData>& image, std::string* written) {
  const std::vector<std::string> values = ImageTexts(image);
  if (kind == StepKind::Backup) {
    // Named by the time and the room; whole or not at all, never over another file.
    if (auto failed = BackupStore(file).Write(values, room, std::time(nullptr), written)) return FromConfig(*failed);
    return std::nullopt;
  }
  // The whole image is in: FILE gets it in one replacement of the file.
  if (auto failed = ConfigIni(file).SaveMcuData(values)) return FromConfig(*failed);
  *written = file;
  return std::nullopt;
}

}  // namespace ccu::cli
