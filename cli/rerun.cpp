/*
 * Chooses which rooms of a manifest to run and cuts the manifest down to them. The set of rooms
 * comes from a typed list through ParseRoomList or from an earlier report through FailedRoomsOf,
 * and KeepRooms applies it. Both sources answer nullopt for input they refuse; an empty set from
 * FailedRoomsOf is a proper answer, meaning the report names no room that fell short.
 */
#include "cli/rerun.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"
#include "config/platform/file_replace.h"

namespace ccu::cli {

std::optional<std::set<std::string>> ParseRoomList(std::string_view list) {
  std::set<std::string> rooms;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    std::string_view name = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    // One empty name refuses the whole list, so "A,,B", "A," and an empty list give nothing, while
    // "A, B" gives A and B.
    if (name.empty()) return std::nullopt;
    rooms.emplace(name);
    if (comma == std::string_view::npos) return rooms;
    start = comma + 1;
  }
}

std::optional<std::set<std::string>> FailedRoomsOf(const std::string& reportPath, std::string& why) {
  std::string bytes;
  std::string reason;
  if (const auto read = platform::ReadRegularFile(reportPath, bytes, &reason); read != platform::ReadOutcome::Ok) {
    // The reader's own reason comes first; these words fill in when it left none.
    if (reason.empty() && read == platform::ReadOutcome::Missing) reason = Text(BatchText::ManifestNoFile);
    if (reason.empty() && read == platform::ReadOutcome::NotAFile) reason = Text(TextId::IsAFolder);
    why = reason.empty() ? Text(TextId::CannotRead, {.name = reportPath})
                         : Text(TextId::CannotReadBecause, {.name = reportPath, .reason = reason});
    return std::nullopt;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
  const QJsonObject report = doc.object();
  // A document that is not an object yields an empty one here and fails the units test. A report
  // without an operation key passes, but one that has it must say batch or check.
  if (error.error != QJsonParseError::NoError || !report["units"].isArray() ||
      (report.contains("operation") && report["operation"].toString() != "batch" &&
       report["operation"].toString() != "check")) {
    why = Text(BatchText::FailedFromNotAReport,
               {.name = reportPath, .reason = error.error != QJsonParseError::NoError
                                                  ? error.errorString().toStdString()
                                                  : std::string("no \"units\" of a batch")});
    return std::nullopt;
  }
  std::set<std::string> failed;
  for (const auto& entry : report["units"].toArray()) {
    const QJsonObject unit = entry.toObject();
    const QString room = unit["room"].toString();
    // A missing room, or one that is not a string, also reads as empty; such a unit cannot be
    // matched to a row.
    if (room.isEmpty()) continue;
    // Anything short of success: failed, interrupted, never run, or (a check's) differing.
    const bool ok = unit["ok"].toBool(false);
    // A unit whose ok is missing or not a boolean counts as failed. A room listed twice is kept if
    // either of its entries failed.
    if (!ok) failed.insert(room.toStdString());
  }
  return failed;
}

void KeepRooms(Manifest& manifest, const std::set<std::string>& rooms) {
  // One pass over the rows, whatever the number of rooms asked for.
  std::set<std::string> missing = rooms;
  // Names must match exactly, letter case included, and each row of a wanted room stays, in its
  // old order. What is left in missing afterwards was asked for but found in no row.
  std::erase_if(manifest.rows, [&](const ManifestRow& row) {
    const std::string room(manifest.Text(row.room));
    if (!rooms.contains(room)) return true;
    missing.erase(room);
    return false;
  });
  for (const std::string& room : missing) {
    // These problems belong to no row, so no line is set on them.
    manifest.problems.push_back({.text = Text(BatchText::OnlyNoSuchRoom, {.name = room})});
  }
}

}  // namespace ccu::cli
