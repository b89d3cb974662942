#include "cli/manifest_check.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/rerun.h"
#include "cli/unit_files.h"
#include "config/app_paths.h"
#include "config/config_ini.h"
#include "config/platform/file_replace.h"
#include "config/platform/utf8_path.h"
#include "config/preset_library.h"
#include "ops/controller.h"
#include "ops/cause.h"
#include "ops/mcu_image.h"
#include "ops/notices.h"

namespace ccu::cli {

namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 here; a narrow std::filesystem::path would take them in the ANSI code page on
// Windows and lose a Chinese name.
std::string Resolved(const std::string& folder, const std::string& cell) {
  if (cell.empty()) return cell;
  const fs::path path = platform::PathFromUtf8(cell);
  fs::path whole = (path.is_absolute() ? path : (platform::PathFromUtf8(folder) / path)).lexically_normal();
  if (whole.filename().empty() && whole.has_relative_path()) whole = whole.parent_path();
  return platform::Utf8FromPath(whole);
}

std::string NoticeLine(const Notice& notice) {
  const std::string detail = notice.detail.substr(0, notice.detail.find('\n'));
  return detail.empty() ? notice.text : Text(TextId::WithReason, {.name = notice.text, .reason = detail});
}

// A file a step could not read.
ManifestProblem ProblemOf(int line, const std::string& file, const FileProblem& problem) {
  // An unknown preset says which names are near; a file, the system's words.
  const bool missingFile = problem.failure.kind == FileFailureKind::NotFound && !file.starts_with(kPresetCellPrefix);
  // A file, the system's words, else the words of its kind (a folder given as a file).
  const FileFailureKind kind = problem.failure.kind;
  const std::string why = missingFile                               ? Text(BatchText::ManifestNoFile)
                          : !problem.failure.systemText.empty() ? problem.failure.systemText
                          : kind != FileFailureKind::Other && kind != FileFailureKind::None
                              ? FileFailureWords(kind, RunLanguage())
                              : problem.text;
  return {.line = line,
          .text = Text(BatchText::ManifestFile, {.n = line, .name = file, .reason = why}),
          .file = file,
          .reasonKind = FileFailureKindId(problem.failure.kind),
          .reason = why};
}

// What a code transfer of the file would refuse, by the transfer's own check.
std::optional<ManifestProblem> CodeSetProblem(int line, const std::string& file) {
  const auto read = ReadCodeSetFile(file);
  if (const auto* problem = std::get_if<FileProblem>(&read)) return ProblemOf(line, file, *problem);
  if (const auto refused = CheckCodeSet(std::get<CodeSet>(read))) {
    const std::string why = NoticeLine(NoticesFor(*refused, RunLanguage()).front());
    return ManifestProblem{.line = line,
                           .text = Text(BatchText::ManifestFile, {.n = line, .name = file, .reason = why}),
                           .file = file,
                           .reasonKind = OutcomeKindId(refused->kind),
                           .reason = why};
  }
  return std::nullopt;
}

// What a download of the file would refuse: no image, or a chunk that is not one.
std::optional<ManifestProblem> ImageProblem(int line, const std::string& file) {
  const auto read = ReadImageFile(file, Operation::Download);
  if (const auto* problem = std::get_if<FileProblem>(&read)) return ProblemOf(line, file, *problem);
  const ImageInput& input = std::get<ImageInput>(read);
  if (!input.refused) return std::nullopt;
  std::string why = NoticesFor(*input.refused, RunLanguage()).front().text;
  const bool bad = input.refused->kind == OutcomeKind::BadImage;
  if (bad) {
    why = Text(TextId::WithReason, {.name = why, .reason = FillNoticeText("{chunks}", RunLanguage(), {.chunks = {input.image.badIndex}})});
  }
  return ManifestProblem{.line = line,
                         .text = Text(BatchText::ManifestFile, {.n = line, .name = file, .reason = why}),
                         .file = file,
                         .reasonKind = OutcomeKindId(input.refused->kind),
                         .reason = why,
                         .chunk = bad ? input.image.badIndex : -1};
}

// The folder, made where it is missing; what stands in the way of a backup written into it.
std::optional<ManifestProblem> BackupProblem(int line, const std::string& folder) {
  const auto problem = [&](BatchText id, const std::string& kind, const std::string& reason) {
    return ManifestProblem{.line = line,
                           .text = Text(id, {.n = line, .name = folder, .reason = reason}),
                           .file = folder,
                           .reasonKind = kind,
                           .reason = reason};
  };
  std::error_code ec;
  const fs::path where = platform::PathFromUtf8(folder);
  if (fs::exists(where, ec) && !fs::is_directory(where, ec)) {
    return problem(BatchText::ManifestBackupNotFolder, FileFailureKindId(FileFailureKind::Other), "");
  }
  if (!fs::is_directory(where, ec) && !fs::create_directories(where, ec) && ec) {
    return problem(BatchText::ManifestBackupCannotMake, FileFailureKindId(FileFailureKind::Other), ec.message());
  }
  if (!FolderTakesNewFiles(platform::Utf8FromPath(where / ""))) {
    return problem(BatchText::ManifestBackupNotWritable, FileFailureKindId(FileFailureKind::PermissionDenied), "");
  }
  return std::nullopt;
}

}  // namespace

void ResolveAndCheck(Manifest& manifest, const std::string& folder) {
  // A cell many rows share is resolved once and kept once; a file or folder many rows share is
  // checked once, and a problem with it named at its first row.
  std::map<std::string, ManifestCell, std::less<>> resolved;
  const auto resolve = [&](ManifestCell& cell) {
    if (cell.empty()) return;
    if (const auto found = resolved.find(manifest.Text(cell)); found != resolved.end()) {
      cell = found->second;
      return;
    }
    const std::string given(manifest.Text(cell));
    const std::string whole = Resolved(folder, given);
    if (whole != given) cell = manifest.Keep(whole);
    resolved.emplace(given, cell);
  };
  std::set<std::string, std::less<>> backups, images, codeSets;
  const auto check = [&](std::set<std::string, std::less<>>& checked, ManifestCell cell, auto&& problemOf) {
    if (cell.empty() || checked.contains(manifest.Text(cell))) return;
    const std::string path(manifest.Text(cell));
    checked.insert(path);
    if (auto problem = problemOf(path)) manifest.problems.push_back(std::move(*problem));
  };
  for (ManifestRow& row : manifest.rows) {
    resolve(row.backup);
    // A preset of the library is a name, not a path.
    if (!manifest.Text(row.codes).starts_with(kPresetCellPrefix)) resolve(row.codes);
    resolve(row.download);
    const int line = row.line;
    check(backups, row.backup, [&](const std::string& path) { return BackupProblem(line, path); });
    check(images, row.download, [&](const std::string& path) { return ImageProblem(line, path); });
    check(codeSets, row.codes, [&](const std::string& path) { return CodeSetProblem(line, path); });
  }
  std::stable_sort(manifest.problems.begin(), manifest.problems.end(),
                   [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
}

Manifest LoadManifest(const std::string& path, const std::set<std::string>* rooms) {
  std::string bytes;
  std::string reason;
  const auto read = platform::ReadRegularFile(path, bytes, &reason);
  if (read != platform::ReadOutcome::Ok) {
    Manifest unread;
    const std::string why = read == platform::ReadOutcome::Missing ? Text(BatchText::ManifestNoFile)
                            : read == platform::ReadOutcome::NotAFile ? Text(TextId::IsAFolder)
                                                                       : reason;
    unread.problems.push_back({.text = why.empty() ? Text(TextId::CannotRead, {.name = path})
                                                   : Text(TextId::CannotReadBecause, {.name = path, .reason = why})});
    return unread;
  }
  Manifest manifest = ParseManifest(std::move(bytes));
  PrepareManifest(manifest, path, rooms);
  return manifest;
}

void PrepareManifest(Manifest& manifest, const std::string& manifestPath, const std::set<std::string>* rooms) {
  if (rooms) KeepRooms(manifest, *rooms);
  // A manifest that could not be read as a whole has no rows worth checking.
  if (manifest.rows.empty()) return;
  std::error_code ec;
  const fs::path given = platform::PathFromUtf8(manifestPath);
  const fs::path absolute = fs::absolute(given, ec);
  ResolveAndCheck(manifest, platform::Utf8FromPath((ec ? given : absolute).parent_path()));
}

}  // namespace ccu::cli
