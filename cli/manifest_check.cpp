#include "cli/manifest_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "cli/batch_texts.h"
#include "cli/rerun.h"
#include "config/app_paths.h"
#include "config/config_ini.h"
#include "config/platform/file_replace.h"
#include "ops/controller.h"
#include "ops/mcu_image.h"
#include "ops/notices.h"

namespace ccu::cli {

namespace {

namespace fs = std::filesystem;

std::string Resolved(const fs::path& folder, const std::string& cell) {
  if (cell.empty()) return cell;
  const fs::path path(cell);
  fs::path whole = (path.is_absolute() ? path : (folder / path)).lexically_normal();
  if (whole.filename().empty() && whole.has_relative_path()) whole = whole.parent_path();
  return whole.string();
}

// Why file cannot be read as a file, or nothing.
std::optional<std::string> Unreadable(const std::string& file) {
  std::string bytes;
  std::string reason;
  switch (platform::ReadRegularFile(file, bytes, &reason)) {
    case platform::ReadOutcome::Ok:
      return std::nullopt;
    case platform::ReadOutcome::Missing:
      return Text(BatchText::ManifestNoFile);
    case platform::ReadOutcome::NotAFile:
      return Text(TextId::IsAFolder);
    case platform::ReadOutcome::Failed:
    case platform::ReadOutcome::TooLarge:
      break;
  }
  return reason.empty() ? Text(TextId::CannotRead, {.name = file}) : reason;
}

std::string NoticeLine(const Notice& notice) {
  const std::string detail = notice.detail.substr(0, notice.detail.find('\n'));
  return detail.empty() ? notice.text : Text(TextId::WithReason, {.name = notice.text, .reason = detail});
}

// What a code transfer of the file would refuse, by the transfer's own check.
std::optional<std::string> CodeSetProblem(const std::string& file) {
  if (auto why = Unreadable(file)) return why;
  std::optional<Notice> unread;
  const CodeSet codes = ReadInfoFromIniFile(file, &unread);
  if (unread) return unread->text;
  if (const auto refused = CheckCodeSet(codes)) return NoticeLine(NoticesFor(*refused).front());
  return std::nullopt;
}

// What a download of the file would refuse: no image, or a chunk that is not one.
std::optional<std::string> ImageProblem(const std::string& file) {
  if (auto why = Unreadable(file)) return why;
  std::optional<Notice> unread;
  const auto values = ConfigIni(file).ReadMcuData(kChunkCount, &unread);
  if (unread) return unread->text;
  const StoredImage image = CheckStoredImage(values);
  if (image.badIndex < 0) return std::nullopt;
  if (image.badIndex == 0) return MakeNotice(NoticeId::NoImage).text;
  return Text(TextId::WithReason, {.name = MakeNotice(NoticeId::BadImage).text,
                                   .reason = FillText("{chunks}", {.chunks = {image.badIndex}})});
}

// The folder, made where it is missing; what stands in the way of a backup written into it.
std::optional<std::string> BackupProblem(int line, const std::string& folder) {
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
    return Text(BatchText::ManifestBackupNotFolder, {.n = line, .name = folder});
  }
  if (!fs::is_directory(folder, ec) && !fs::create_directories(folder, ec) && ec) {
    return Text(BatchText::ManifestBackupCannotMake, {.n = line, .name = folder, .reason = ec.message()});
  }
  if (!FolderTakesNewFiles((fs::path(folder) / "").string())) {
    return Text(BatchText::ManifestBackupNotWritable, {.n = line, .name = folder});
  }
  return std::nullopt;
}

}  // namespace

void ResolveAndCheck(Manifest& manifest, const std::string& folder) {
  // A file many rows share is read once.
  std::map<std::string, std::optional<std::string>> codeSets, images, backups;
  const auto once = [](auto& seen, const std::string& key, auto&& check) -> const std::optional<std::string>& {
    auto it = seen.find(key);
    if (it == seen.end()) it = seen.emplace(key, check()).first;
    return it->second;
  };
  for (ManifestRow& row : manifest.rows) {
    row.backup = Resolved(folder, row.backup);
    row.codes = Resolved(folder, row.codes);
    row.download = Resolved(folder, row.download);
    const int line = row.line;
    const auto fileProblem = [&](const std::string& file, const std::optional<std::string>& why) {
      if (why) manifest.problems.push_back({line, Text(BatchText::ManifestFile, {.n = line, .name = file, .reason = *why})});
    };
    if (!row.backup.empty()) {
      if (const auto& why = once(backups, row.backup, [&] { return BackupProblem(line, row.backup); })) {
        manifest.problems.push_back({line, *why});
      }
    }
    if (!row.download.empty()) fileProblem(row.download, once(images, row.download, [&] { return ImageProblem(row.download); }));
    if (!row.codes.empty()) fileProblem(row.codes, once(codeSets, row.codes, [&] { return CodeSetProblem(row.codes); }));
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
    unread.problems.push_back({0, why.empty() ? Text(TextId::CannotRead, {.name = path})
                                              : Text(TextId::CannotReadBecause, {.name = path, .reason = why})});
    return unread;
  }
  Manifest manifest = ParseManifest(bytes);
  if (rooms) KeepRooms(manifest, *rooms);
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  ResolveAndCheck(manifest, (ec ? fs::path(path) : absolute).parent_path().string());
  return manifest;
}

}  // namespace ccu::cli
