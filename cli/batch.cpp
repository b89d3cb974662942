#include "cli/batch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/console_out.h"
#include "cli/manifest.h"
#include "cli/outcome_json.h"
#include "cli/port_identity.h"
#include "cli/progress_bar.h"
#include "cli/step_cause.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"
#include "cli/unit_runner.h"
#include "config/platform/file_replace.h"
#include "ops/notices.h"

namespace ccu::cli {

namespace {

// The table's step columns, in the order a unit runs them; the port's open comes first.
enum Column : std::size_t { kOpen, kBackup, kDownload, kCodes, kOptions, kColumns };

std::size_t ColumnOf(const StepResult& result) {
  if (result.step == kOpenStep) return kOpen;
  switch (result.kind) {
    case StepKind::Backup: return kBackup;
    case StepKind::Download: return kDownload;
    case StepKind::Codes: return kCodes;
    default: return kOptions;
  }
}

enum class CellState : std::uint8_t { NotAsked, NotRun, Ok, Failed, Interrupted };

// What the batch keeps of a room once its unit has ended: a few bytes a step, the backup's name
// and, for a room that failed, the step that stopped it.
struct RoomRecord {
  std::array<CellState, kColumns> cells{};
  std::array<Operation, kColumns> ops{};  // a step that succeeded: how it ended
  bool started = false;
  float seconds = 0;
  std::string backupFile;
  std::unique_ptr<StepResult> failure;

  bool Ok() const {
    if (!started || failure) return false;
    return std::none_of(cells.begin(), cells.end(),
                        [](CellState c) { return c == CellState::NotRun || c == CellState::Failed || c == CellState::Interrupted; });
  }
};

struct Refusal {
  std::string kindId;
  std::string reason;
  std::string line;  // as said on err
};

// The manifest, through the config layer's bounded read: a stray huge file is refused by its size.
std::optional<std::string> ReadManifest(const std::string& path, Refusal& refusal) {
  std::string bytes;
  std::string reason;
  switch (platform::ReadRegularFile(path, bytes, &reason)) {
    case platform::ReadOutcome::Ok: return bytes;
    case platform::ReadOutcome::Missing: refusal.kindId = FileFailureKindId(FileFailureKind::NotFound); break;
    case platform::ReadOutcome::NotAFile: refusal.kindId = FileFailureKindId(FileFailureKind::IsFolder); break;
    case platform::ReadOutcome::TooLarge: refusal.kindId = FileFailureKindId(FileFailureKind::TooLarge); break;
    case platform::ReadOutcome::Failed: refusal.kindId = FileFailureKindId(FileFailureKind::Other); break;
  }
  refusal.reason = reason;
  refusal.line = reason.empty() ? Text(TextId::CannotRead, {.name = path})
                                : Text(TextId::CannotReadBecause, {.name = path, .reason = reason});
  return std::nullopt;
}

// Two rows that reach one port under two spellings: the second is refused as the parser refuses
// the same spelling twice.
std::string SamePortTwice(const Manifest& manifest) {
  std::map<std::string, std::size_t> seen;
  for (const ManifestRow& row : manifest.rows) {
    if (!seen.emplace(PortIdentity(row.port), 0).second) {
      return Text(TextId::ManifestPortTwice, {.n = row.line, .name = row.port});
    }
  }
  return {};
}

UnitPlan PlanOf(const ManifestRow& row, std::size_t index) {
  UnitPlan plan;
  plan.tag = index;
  plan.room = row.room;
  plan.port = row.port;
  if (!row.backup.empty()) plan.steps.push_back({StepKind::Backup, row.backup, {}});
  if (!row.download.empty()) plan.steps.push_back({StepKind::Download, row.download, {}});
  if (!row.codes.empty()) plan.steps.push_back({StepKind::Codes, row.codes, {}});
  if (!row.options.empty()) plan.steps.push_back({StepKind::Options, {}, row.changes});
  return plan;
}

class BatchRooms final : public UnitListener {
 public:
  explicit BatchRooms(const Manifest& manifest) : manifest_(manifest), records_(manifest.rows.size()) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const ManifestRow& row = manifest.rows[i];
      auto& cells = records_[i].cells;
      cells[kOpen] = CellState::NotRun;
      cells[kBackup] = row.backup.empty() ? CellState::NotAsked : CellState::NotRun;
      cells[kDownload] = row.download.empty() ? CellState::NotAsked : CellState::NotRun;
      cells[kCodes] = row.codes.empty() ? CellState::NotAsked : CellState::NotRun;
      cells[kOptions] = row.options.empty() ? CellState::NotAsked : CellState::NotRun;
    }
  }

  void OnOpened(const UnitRun& unit) override { records_[unit.Plan().tag].cells[kOpen] = CellState::Ok; }

  void OnStep(const UnitRun& unit, const StepResult& result) override {
    RoomRecord& record = records_[unit.Plan().tag];
    const std::size_t column = ColumnOf(result);
    if (result.ok) {
      record.cells[column] = CellState::Ok;
      if (result.outcome) record.ops[column] = result.outcome->op;
      if (result.kind == StepKind::Backup) record.backupFile = result.written;
      return;
    }
    record.cells[column] = result.interrupted ? CellState::Interrupted : CellState::Failed;
    record.failure = std::make_unique<StepResult>(result);
  }

  void OnUnitEnd(const UnitRun& unit) override {
    RoomRecord& record = records_[unit.Plan().tag];
    record.started = true;
    record.seconds = static_cast<float>(unit.Seconds());
    ++ended_;
  }

  std::size_t Ended() const { return ended_; }
  bool AllOk() const {
    return std::all_of(records_.begin(), records_.end(), [](const RoomRecord& r) { return r.Ok(); });
  }

  void PrintTable(std::FILE* out) const;
  void PrintExplanations(std::FILE* out) const;
  void PrintJson(std::FILE* out) const;

 private:
  // A step's cell: "ok", "-" for a step the row does not ask for, "not run", or why it failed.
  std::string Cell(std::size_t room, std::size_t column) const {
    const RoomRecord& record = records_[room];
    switch (record.cells[column]) {
      case CellState::NotAsked: return "-";
      case CellState::NotRun: return Text(TextId::NotRun);
      case CellState::Ok: return Text(TextId::Ok);
      case CellState::Interrupted: return Text(TextId::Interrupted);
      case CellState::Failed: break;
    }
    const StepCause cause = CauseOf(*record.failure, manifest_.rows[room].port);
    return Printable(Text(TextId::Failed, {.reason = cause.summary}));
  }

  std::vector<std::string> Cells(std::size_t room) const {
    const RoomRecord& record = records_[room];
    const ManifestRow& row = manifest_.rows[room];
    char seconds[32] = "-";
    if (record.started) std::snprintf(seconds, sizeof seconds, "%.1f s", record.seconds);
    return {Printable(row.room),     Printable(row.port), Cell(room, kOpen),
            Cell(room, kBackup),     Cell(room, kDownload), Cell(room, kCodes),
            Cell(room, kOptions),    record.backupFile.empty() ? "-" : Printable(record.backupFile),
            seconds};
  }

  QJsonObject RoomJson(std::size_t room) const;

  const Manifest& manifest_;
  std::vector<RoomRecord> records_;
  std::size_t ended_ = 0;
};

std::string Pad(const std::string& s, std::size_t width) {
  const std::size_t used = Columns(s);
  return used >= width ? s : s + std::string(width - used, ' ');
}

const std::array<TextId, 9> kHeads{TextId::HeadRoom,  TextId::HeadPort,    TextId::HeadOpen,
                                   TextId::HeadBackup, TextId::HeadDownload, TextId::HeadCodes,
                                   TextId::HeadOptions, TextId::HeadBackupFile, TextId::HeadTime};

void BatchRooms::PrintTable(std::FILE* out) const {
  std::vector<std::string> heads;
  for (const TextId head : kHeads) heads.push_back(Text(head));
  // Two passes over the rooms, the cells made again in the second: the table is never held whole.
  std::vector<std::size_t> widths;
  for (const std::string& h : heads) widths.push_back(Columns(h));
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const auto cells = Cells(room);
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], Columns(cells[i]));
  }
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) text += i + 1 < cells.size() ? Pad(cells[i], widths[i] + 2) : cells[i];
    PrintLine(out, text);
  };
  line(heads);
  for (std::size_t room = 0; room < records_.size(); ++room) line(Cells(room));
}

// Below the table, one explanation a failed room: the step and what ended it, then the port or
// file, the reason, what to check and, for a bad reply, the chunk and the fault.
void BatchRooms::PrintExplanations(std::FILE* out) const {
  bool headed = false;
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const RoomRecord& record = records_[room];
    if (!record.failure || record.cells[ColumnOf(*record.failure)] != CellState::Failed) continue;
    if (!headed) {
      Print(out, "\n");
      PrintLine(out, Text(TextId::FailedRooms));
      headed = true;
    }
    const ManifestRow& row = manifest_.rows[room];
    const StepCause cause = CauseOf(*record.failure, row.port);
    const std::string step = Text(kHeads[2 + ColumnOf(*record.failure)]);
    PrintLine(out, Printable(Text(TextId::RoomFailedAt, {.name = row.room, .reason = step})) + Printable(cause.summary));
    // The cause as a box tells it: the port or file, the reason, what to check.
    std::string_view rest = cause.detail;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      PrintLine(out, "  " + Printable(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!cause.fault.empty()) PrintLine(out, "  " + Text(TextId::DetailFault, {.name = cause.fault}));
  }
}

QJsonObject BatchRooms::RoomJson(std::size_t room) const {
  const RoomRecord& record = records_[room];
  const ManifestRow& row = manifest_.rows[room];
  QJsonArray steps;
  static constexpr std::array<const char*, kColumns> kStepNames{kOpenStep, "backup", "download", "codes", "options"};
  for (std::size_t column = kBackup; column < kColumns; ++column) {
    if (record.cells[column] != CellState::Ok) continue;
    Outcome done;
    done.op = record.ops[column];
    QJsonObject step = OutcomeJson(done);
    step["step"] = kStepNames[column];
    step["notices"] = NoticesJson(NoticesFor(done));
    if (column == kBackup && !record.backupFile.empty()) step["file"] = QString::fromStdString(record.backupFile);
    steps.append(step);
  }
  if (record.failure) {
    QJsonObject step = StepJson(*record.failure, row.port);
    step["step"] = QString::fromStdString(record.failure->step);
    steps.append(step);
  }
  const char* state = !record.started ? "not_run"
                      : record.Ok()   ? "done"
                      : record.failure && record.failure->interrupted ? "interrupted"
                      : record.failure ? "failed"
                                       : "interrupted";
  QJsonObject json{{"room", QString::fromStdString(row.room)},
                   {"port", QString::fromStdString(row.port)},
                   {"ok", record.Ok()},
                   {"state", state},
                   {"steps", steps},
                   {"seconds", record.started ? static_cast<double>(record.seconds) : 0.0}};
  if (!record.backupFile.empty()) json["backup_file"] = QString::fromStdString(record.backupFile);
  return json;
}

// One room at a time: the document is never held whole.
void BatchRooms::PrintJson(std::FILE* out) const {
  Print(out, std::string("{\n    \"ok\": ") + (AllOk() ? "true" : "false") + ",\n    \"operation\": \"batch\",\n    \"units\": [\n");
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const QByteArray unit = QJsonDocument(RoomJson(room)).toJson(QJsonDocument::Compact);
    PrintLine(out, "        " + unit.toStdString() + (room + 1 < records_.size() ? "," : ""));
  }
  Print(out, "    ]\n}\n");
}

// The running units' lines and how many have ended, redrawn in place on a terminal.
class ProgressLines {
 public:
  ProgressLines(std::FILE* err, bool enabled, std::size_t total) : err_(err), enabled_(enabled), total_(total) {}
  void Draw(const std::vector<const UnitRun*>& running, std::size_t ended) {
    if (!enabled_) return;
    if (drawn_ > 0) Print(err_, "\033[" + std::to_string(drawn_) + "A");
    for (const UnitRun* unit : running) {
      PrintLine(err_, "\r\033[K" + Printable(unit->Plan().room) + "  " + Printable(unit->Plan().port) + "  " +
                          unit->State());
    }
    Print(err_, "\r\033[K" + std::to_string(ended) + "/" + std::to_string(total_) + "\n\033[J");
    drawn_ = running.size() + 1;
    std::fflush(err_);
  }

 private:
  std::FILE* err_;
  bool enabled_;
  std::size_t total_;
  std::size_t drawn_ = 0;
};

int Refuse(const Request& request, const Refusal& refusal, std::FILE* out, std::FILE* err) {
  PrintLine(err, "ccu-cli: " + refusal.line);
  if (request.json) {
    const QJsonObject doc{{"ok", false},
                          {"operation", "batch"},
                          {"outcome", "refused"},
                          {"reason_kind", QString::fromStdString(refusal.kindId)},
                          {"reason", QString::fromStdString(refusal.reason)},
                          {"file", QString::fromStdString(request.file)},
                          {"units", QJsonArray{}}};
    Print(out, QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString());
  }
  return kExitFailed;
}

}  // namespace

int RunBatch(const Request& request, std::FILE* out, std::FILE* err) {
  Manifest manifest;
  {
    Refusal refusal;
    const auto text = ReadManifest(request.file, refusal);
    if (!text) return Refuse(request, refusal, out, err);
    manifest = ParseManifest(*text);
  }
  std::string error = manifest.error;
  if (error.empty()) error = SamePortTwice(manifest);
  if (!error.empty()) {
    return Refuse(request, {"bad_manifest", error, request.file + ": " + error}, out, err);
  }

  BatchRooms rooms(manifest);
  ProgressLines progress(err, !request.json && IsTerminal(err), manifest.rows.size());
  std::size_t next = 0;
  RunUnits(
      [&]() -> std::optional<UnitPlan> {
        if (next >= manifest.rows.size()) return std::nullopt;
        const std::size_t index = next++;
        return PlanOf(manifest.rows[index], index);
      },
      request.jobs > 0 ? static_cast<std::size_t>(request.jobs) : 0, rooms, err,
      [&](const std::vector<const UnitRun*>& running) { progress.Draw(running, rooms.Ended()); });

  if (StopSignal() != 0) PrintLine(err, "ccu-cli: " + Text(TextId::StoppedBy, {.name = StopSignalName()}));
  if (request.json) {
    rooms.PrintJson(out);
  } else {
    rooms.PrintTable(out);
    rooms.PrintExplanations(out);
  }
  return rooms.AllOk() ? kExitDone : kExitFailed;
}

}  // namespace ccu::cli
