#include "cli/batch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_texts.h"
#include "cli/batch_view.h"
#include "cli/cli_texts.h"
#include "cli/drift.h"
#include "cli/console_out.h"
#include "cli/manifest.h"
#include "cli/manifest_check.h"
#include "cli/outcome_json.h"
#include "cli/port_identity.h"
#include "cli/progress_bar.h"
#include "cli/rerun.h"
#include "cli/step_cause.h"
#include "cli/terminal_size.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"
#include "cli/unit_files.h"
#include "cli/unit_runner.h"
#include "config/platform/utf8_path.h"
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

// Matched: --skip-matching found the unit holding it already, and nothing was written.
enum class CellState : std::uint8_t { NotAsked, NotRun, Ok, Failed, Interrupted, Matched };

// What the batch keeps of a room once its unit has ended: a few bytes a step, the backup's name
// and, for a room that failed, the step that stopped it. One a row: what only some rooms have is
// held apart.
struct RoomRecord {
  std::array<CellState, kColumns> cells{};
  std::array<std::uint8_t, kColumns> ops{};  // a step that succeeded: how it ended (its Operation)
  bool started = false;
  float seconds = 0;
  std::unique_ptr<std::string> backupFile;
  std::unique_ptr<StepResult> failure;

  const std::string& BackupFile() const {
    static const std::string none;
    return backupFile ? *backupFile : none;
  }

  bool Ok() const {
    if (!started || failure) return false;
    return std::none_of(cells.begin(), cells.end(),
                        [](CellState c) { return c == CellState::NotRun || c == CellState::Failed || c == CellState::Interrupted; });
  }
};

static_assert(sizeof(RoomRecord) <= 32, "one a row of the manifest");

struct Refusal {
  std::string kindId;
  std::string reason;
  std::string line;  // as said on err
};

QString JsonText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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
  // A manifest that is not there or is a folder is said in the manifest check's words.
  if (reason.empty() && refusal.kindId == FileFailureKindId(FileFailureKind::NotFound)) {
    reason = Text(BatchText::ManifestNoFile);
  }
  if (reason.empty() && refusal.kindId == FileFailureKindId(FileFailureKind::IsFolder)) reason = Text(TextId::IsAFolder);
  refusal.reason = reason;
  refusal.line = reason.empty() ? Text(TextId::CannotRead, {.name = path})
                                : Text(TextId::CannotReadBecause, {.name = path, .reason = reason});
  return std::nullopt;
}

// Rows that reach one port under two spellings: each after the first is refused as the parser
// refuses the same spelling twice. Rows are grouped by a hash of their port's identity, so that
// no identity of a long manifest is held longer than its row is looked at.
void AddSamePortTwice(Manifest& manifest) {
  const auto identity = [&](std::size_t i) { return PortIdentity(std::string(manifest.Text(manifest.rows[i].port))); };
  std::vector<std::pair<std::size_t, std::uint32_t>> hashes;
  hashes.reserve(manifest.rows.size());
  for (std::size_t i = 0; i < manifest.rows.size(); ++i) {
    hashes.emplace_back(std::hash<std::string>{}(identity(i)), static_cast<std::uint32_t>(i));
  }
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::uint32_t> twice;
  for (std::size_t from = 0; from < hashes.size();) {
    std::size_t to = from + 1;
    while (to < hashes.size() && hashes[to].first == hashes[from].first) ++to;
    // Rows of one hash, in the manifest's order: each whose identity an earlier one has.
    std::vector<std::string> met;
    for (std::size_t k = from; to - from > 1 && k < to; ++k) {
      std::string id = identity(hashes[k].second);
      if (std::find(met.begin(), met.end(), id) != met.end()) {
        twice.push_back(hashes[k].second);
      } else {
        met.push_back(std::move(id));
      }
    }
    from = to;
  }
  std::sort(twice.begin(), twice.end());
  for (const std::uint32_t i : twice) {
    const ManifestRow& row = manifest.rows[i];
    manifest.problems.push_back({.line = row.line,
                                 .text = Text(TextId::ManifestPortTwice,
                                              {.n = row.line, .name = std::string(manifest.Text(row.port))}),
                                 .reasonKind = "bad_row"});
  }
}

UnitPlan PlanOf(const Manifest& manifest, std::size_t index) {
  const ManifestRow& row = manifest.rows[index];
  const auto text = [&](ManifestCell cell) { return std::string(manifest.Text(cell)); };
  UnitPlan plan;
  plan.tag = index;
  plan.room = text(row.room);
  plan.port = text(row.port);
  if (!row.backup.empty()) plan.steps.push_back({StepKind::Backup, text(row.backup), {}});
  if (!row.download.empty()) plan.steps.push_back({StepKind::Download, text(row.download), {}});
  if (!row.codes.empty()) plan.steps.push_back({StepKind::Codes, text(row.codes), {}});
  if (!row.options.empty()) plan.steps.push_back({StepKind::Options, {}, manifest.Changes(row)});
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
      if (result.outcome) record.ops[column] = static_cast<std::uint8_t>(result.outcome->op);
      if (result.kind == StepKind::Backup) record.backupFile = std::make_unique<std::string>(result.written);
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

  // The steps --skip-matching found the unit holding already.
  void MarkMatched(std::size_t room, bool image, bool options) {
    if (image) records_[room].cells[kDownload] = CellState::Matched;
    if (options) records_[room].cells[kOptions] = CellState::Matched;
  }

  std::vector<RoomSummary> Summaries() const {
    std::vector<RoomSummary> rooms;
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const RoomRecord& r = records_[i];
      const RoomEnd end = !r.started ? RoomEnd::NotRun
                          : r.Ok()   ? RoomEnd::Done
                          : r.failure && !r.failure->interrupted && r.cells[ColumnOf(*r.failure)] == CellState::Failed
                              ? RoomEnd::Failed
                              : RoomEnd::Interrupted;
      // The line names only the rooms that did not succeed.
      rooms.push_back({end == RoomEnd::Done ? std::string() : Room(i), end});
    }
    return rooms;
  }

  std::size_t Ended() const { return ended_; }
  bool AllOk() const {
    return std::all_of(records_.begin(), records_.end(), [](const RoomRecord& r) { return r.Ok(); });
  }

  void PrintTable(std::FILE* out, std::size_t width) const;
  void PrintExplanations(std::FILE* out, std::size_t width) const;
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
      case CellState::Matched: return Text(BatchText::CheckMatches);
      case CellState::Failed: break;
    }
    // Short, so that one long reason does not widen the column of every row: the reason is in the
    // room's explanation below the table.
    return Text(BatchText::CellFailed);
  }

  std::vector<std::string> Cells(std::size_t room) const {
    const RoomRecord& record = records_[room];
    const ManifestRow& row = manifest_.rows[room];
    char seconds[32] = "-";
    if (record.started) std::snprintf(seconds, sizeof seconds, "%.1f s", record.seconds);
    return {Printable(manifest_.Text(row.room)), Printable(manifest_.Text(row.port)), Cell(room, kOpen),
            Cell(room, kBackup),     Cell(room, kDownload), Cell(room, kCodes),
            Cell(room, kOptions),
            // The folder is the row's; the name says which file of it.
            record.BackupFile().empty()
                ? "-"
                : Printable(platform::Utf8FromPath(platform::PathFromUtf8(record.BackupFile()).filename())),
            seconds};
  }

  QJsonObject RoomJson(std::size_t room) const;

  std::string Room(std::size_t room) const { return std::string(manifest_.Text(manifest_.rows[room].room)); }
  std::string Port(std::size_t room) const { return std::string(manifest_.Text(manifest_.rows[room].port)); }

  const Manifest& manifest_;
  std::vector<RoomRecord> records_;
  std::size_t ended_ = 0;
};

// Pads by columns, not bytes, so that Chinese and Latin cells line up. Text that is already wide
// enough is returned whole, never cut.
std::string Pad(const std::string& s, std::size_t width) {
  const std::size_t used = Columns(s);
  return used >= width ? s : s + std::string(width - used, ' ');
}

const std::array<TextId, 9> kHeads{TextId::HeadRoom,  TextId::HeadPort,    TextId::HeadOpen,
                                   TextId::HeadBackup, TextId::HeadDownload, TextId::HeadCodes,
                                   TextId::HeadOptions, TextId::HeadBackupFile, TextId::HeadTime};

void BatchRooms::PrintTable(std::FILE* out, std::size_t width) const {
  // A step no row asks for has no column (nor the backup file without a backup).
  std::vector<bool> shown(kHeads.size(), true);
  for (std::size_t column = kBackup; column < kColumns; ++column) {
    shown[2 + column] = std::any_of(records_.begin(), records_.end(),
                                    [&](const RoomRecord& r) { return r.cells[column] != CellState::NotAsked; });
  }
  shown[7] = shown[2 + kBackup];
  const auto kept = [&](std::vector<std::string> cells) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (shown[i]) row.push_back(std::move(cells[i]));
    }
    return row;
  };
  std::vector<std::string> all;
  for (const TextId head : kHeads) all.push_back(Text(head));
  const std::vector<std::string> heads = kept(all);
  // Two passes over the rooms, the cells made again in the second: the table is never held whole.
  std::vector<std::size_t> widths;
  for (const std::string& h : heads) widths.push_back(Columns(h));
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const auto cells = kept(Cells(room));
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], Columns(cells[i]));
  }
  // A table wider than the terminal wraps every row: the port and the backup file's name, the
  // wider first, give up columns, cut with "…" (a failed room's explanation names its port in
  // full, --report the file).
  std::size_t total = 0;
  for (const std::size_t w : widths) total += w + 2;
  total -= 2;
  std::vector<std::size_t> cuttable{1};
  if (shown[7]) cuttable.push_back(static_cast<std::size_t>(std::count(shown.begin(), shown.begin() + 7, true)));
  std::vector<bool> cut(widths.size(), false);
  while (total > width) {
    constexpr std::size_t kNarrowest = 12;
    std::size_t widest = widths.size();
    for (const std::size_t at : cuttable) {
      if (widths[at] > std::max(kNarrowest, Columns(heads[at])) && (widest == widths.size() || widths[at] > widths[widest])) {
        widest = at;
      }
    }
    if (widest == widths.size()) break;
    --widths[widest];
    --total;
    cut[widest] = true;
  }
  const auto line = [&](std::vector<std::string> cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cut[i]) cells[i] = Fit(cells[i], widths[i]);
      text += i + 1 < cells.size() ? Pad(cells[i], widths[i] + 2) : cells[i];
    }
    PrintLine(out, text);
  };
  line(heads);
  for (std::size_t room = 0; room < records_.size(); ++room) line(kept(Cells(room)));
}

// A room's explanation: its head line (the room, the step, what ended it), then the port or file,
// the reason, what to check and, for a bad reply, the fault, each wrapped to width.
void PrintCause(std::FILE* out, const std::string& head, const StepCause& cause, std::size_t width) {
  for (const std::string& line : Wrap(Printable(head + cause.summary), width, "")) PrintLine(out, line);
  const auto detail = [&](const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      for (const std::string& line : Wrap(Printable(rest.substr(0, end)), width, "  ")) {
        PrintLine(out, line);
      }
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  };
  // The cause as a box tells it: the port or file, the reason (with the chunk a memory operation
  // stopped at), what to check; then the fault's identifier.
  detail(cause.detail);
  if (!cause.fault.empty()) detail(Text(TextId::DetailFault, {.name = cause.fault}));
}

// The step's name in the run's language, as the table's heads name it.
std::string StepTitle(const StepResult& result) {
  return Text(std::array{TextId::HeadOpen, TextId::HeadBackup, TextId::HeadDownload, TextId::HeadCodes,
                         TextId::HeadOptions}[ColumnOf(result)]);
}

// Below the table, one explanation a failed room.
void BatchRooms::PrintExplanations(std::FILE* out, std::size_t width) const {
  // The rooms that failed, then those stopped in a step that writes: their unit may now hold part
  // of what was sent, and the box says what to do about it.
  const auto section = [&](TextId heading, auto shown) {
    bool headed = false;
    for (std::size_t room = 0; room < records_.size(); ++room) {
      const RoomRecord& record = records_[room];
      const auto cell = [&](const StepResult& result) { return record.cells[ColumnOf(result)]; };
      if (!record.failure || !shown(*record.failure, cell(*record.failure))) continue;
      if (!headed) {
        Print(out, "\n");
        PrintLine(out, Text(heading));
        headed = true;
      }
      StepCause cause = CauseOf(*record.failure, Port(room));
      // A stopped step's box tells what the unit holds now.
      if (cell(*record.failure) == CellState::Interrupted && !record.failure->notices.empty()) {
        cause.summary = record.failure->notices.front().text;
      }
      PrintCause(out, Text(TextId::RoomFailedAt, {.name = Room(room), .reason = StepTitle(*record.failure)}), cause, width);
    }
  };
  section(TextId::FailedRooms, [](const StepResult&, CellState cell) { return cell == CellState::Failed; });
  section(TextId::InterruptedRooms, [](const StepResult& result, CellState cell) {
    return cell == CellState::Interrupted && result.step != kOpenStep && result.kind != StepKind::Backup;
  });
}

QJsonObject BatchRooms::RoomJson(std::size_t room) const {
  const RoomRecord& record = records_[room];
  const ManifestRow& row = manifest_.rows[room];
  QJsonArray steps;
  static constexpr std::array<const char*, kColumns> kStepNames{kOpenStep, "backup", "download", "codes", "options"};
  for (std::size_t column = kBackup; column < kColumns; ++column) {
    if (record.cells[column] == CellState::Matched) {
      // --skip-matching: the unit held it already; nothing was written.
      steps.append(QJsonObject{{"step", kStepNames[column]}, {"ok", true}, {"outcome", "matches"}, {"written", false}});
      continue;
    }
    if (record.cells[column] != CellState::Ok) continue;
    Outcome done;
    done.op = static_cast<Operation>(record.ops[column]);
    QJsonObject step = OutcomeJson(done);
    step["step"] = kStepNames[column];
    step["notices"] = NoticesJson(NoticesFor(done, RunLanguage()));
    if (column == kBackup && !record.BackupFile().empty()) step["file"] = QString::fromStdString(record.BackupFile());
    steps.append(step);
  }
  if (record.failure) {
    QJsonObject step = StepJson(*record.failure, Port(room));
    step["step"] = QString::fromStdString(record.failure->step);
    steps.append(step);
  }
  const char* state = !record.started ? "not_run"
                      : record.Ok()   ? "done"
                      : record.failure && record.failure->interrupted ? "interrupted"
                      : record.failure ? "failed"
                                       : "interrupted";
  QJsonObject json{{"room", JsonText(manifest_.Text(row.room))},
                   {"port", JsonText(manifest_.Text(row.port))},
                   {"ok", record.Ok()},
                   {"state", state},
                   {"steps", steps},
                   {"seconds", record.started ? static_cast<double>(record.seconds) : 0.0}};
  if (!record.BackupFile().empty()) json["backup_file"] = QString::fromStdString(record.BackupFile());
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
// The running units' lines and how many have ended, redrawn in place on a terminal: one line a
// unit while they fit it, else one line in all; no line wider than the terminal, so that a redraw
// leaves nothing stale behind. Cleared at the end, before the table.
class ProgressLines {
 public:
  ProgressLines(std::FILE* err, bool enabled, std::size_t total) : err_(err), enabled_(enabled), total_(total) {}
  void Draw(const std::vector<const UnitRun*>& running, std::size_t ended) {
    if (!enabled_) return;
    std::vector<std::string> units;
    for (const UnitRun* unit : running) {
      units.push_back(Printable(unit->Plan().room) + "  " + Printable(unit->Plan().port) + "  " + unit->State());
    }
    const std::vector<std::string> lines = ProgressFrame(units, ended, total_, TerminalSizeOf(err_));
    Clear();
    for (const std::string& line : lines) PrintLine(err_, "\r\033[K" + line);
    drawn_ = lines.size();
    std::fflush(err_);
  }
  void Clear() {
    if (!enabled_ || drawn_ == 0) return;
    Print(err_, "\033[" + std::to_string(drawn_) + "A\r\033[J");
    drawn_ = 0;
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

// What batch --check asks of a unit: its option block where the row sets options, and the
// comparison with its image where the row has a download. Nothing is written.
UnitPlan CheckPlanOf(const Manifest& manifest, std::size_t index) {
  const ManifestRow& row = manifest.rows[index];
  UnitPlan plan;
  plan.tag = index;
  plan.room = manifest.Text(row.room);
  plan.port = manifest.Text(row.port);
  if (!row.options.empty()) plan.steps.push_back({StepKind::Options, {}, {}});
  if (!row.download.empty()) plan.steps.push_back({StepKind::Compare, std::string(manifest.Text(row.download)), {}});
  return plan;
}

enum class CheckState { Matches, Differs, Failed, Interrupted, NotRun };

class CheckRooms final : public UnitListener {
 public:
  explicit CheckRooms(const Manifest& manifest) : manifest_(manifest), records_(manifest.rows.size()) {}

  void OnStep(const UnitRun& unit, const StepResult& result) override {
    Record& record = records_[unit.Plan().tag];
    const bool opened = result.step != kOpenStep;
    if (opened && result.kind == StepKind::Options && result.ok && result.options) {
      record.options = result.options;
      return;
    }
    // A comparison that found chunks differing is what the check asked for, no failure.
    if (opened && result.kind == StepKind::Compare && result.outcome &&
        (result.ok || result.outcome->kind == OutcomeKind::Differs)) {
      record.compared = true;
      record.chunks = result.outcome->chunks;
      return;
    }
    if (result.ok) return;
    record.failure = std::make_unique<StepResult>(result);
  }
  void OnUnitEnd(const UnitRun& unit) override {
    Record& record = records_[unit.Plan().tag];
    record.started = true;
    record.seconds = static_cast<float>(unit.Seconds());
    ++ended_;
  }
  std::size_t Ended() const { return ended_; }

  CheckState StateOf(std::size_t room) const {
    const Record& r = records_[room];
    if (!r.started) return CheckState::NotRun;
    if (r.failure) return r.failure->interrupted ? CheckState::Interrupted : CheckState::Failed;
    return Drift(room).empty() && r.chunks.empty() ? CheckState::Matches : CheckState::Differs;
  }
  std::vector<OptionDrift> Drift(std::size_t room) const {
    const Record& r = records_[room];
    return r.options ? OptionsDrift(*r.options, manifest_.Changes(manifest_.rows[room])) : std::vector<OptionDrift>{};
  }
  // Whether the unit was found holding the row's image, or its options.
  bool ImageMatches(std::size_t room) const { return records_[room].compared && records_[room].chunks.empty(); }
  bool OptionsMatch(std::size_t room) const { return records_[room].options && Drift(room).empty(); }

  // 0 when every unit matches, 1 when one differs, 2 when one could not be checked.
  int ExitStatus() const {
    int status = kExitDone;
    for (std::size_t room = 0; room < records_.size(); ++room) {
      const CheckState state = StateOf(room);
      if (state == CheckState::Differs) status = std::max(status, 1);
      if (state != CheckState::Matches && state != CheckState::Differs) status = 2;
    }
    return status;
  }

  void PrintTable(std::FILE* out, std::size_t width) const;
  void PrintJson(std::FILE* out) const;

 private:
  // One a row: the flags side by side.
  struct Record {
    bool started = false;
    bool compared = false;
    float seconds = 0;
    std::optional<OptionsState> options;
    std::vector<int> chunks;
    std::unique_ptr<StepResult> failure;
  };

  std::string Cell(std::size_t room) const {
    switch (StateOf(room)) {
      case CheckState::Matches: return Text(BatchText::CheckMatches);
      case CheckState::Differs: return Text(BatchText::CellDiffers);
      case CheckState::Failed: return Text(BatchText::CellFailed);
      case CheckState::Interrupted: return Text(TextId::Interrupted);
      case CheckState::NotRun: break;
    }
    return Text(TextId::NotRun);
  }

  std::string Room(std::size_t room) const { return std::string(manifest_.Text(manifest_.rows[room].room)); }
  std::string Port(std::size_t room) const { return std::string(manifest_.Text(manifest_.rows[room].port)); }

  const Manifest& manifest_;
  std::vector<Record> records_;
  std::size_t ended_ = 0;
};

void CheckRooms::PrintTable(std::FILE* out, std::size_t width) const {
  const std::vector<std::string> heads{Text(TextId::HeadRoom), Text(TextId::HeadPort), Text(BatchText::HeadResult),
                                       Text(TextId::HeadTime)};
  const auto cells = [&](std::size_t room) {
    char seconds[32] = "-";
    if (records_[room].started) std::snprintf(seconds, sizeof seconds, "%.1f s", records_[room].seconds);
    return std::vector<std::string>{Printable(manifest_.Text(manifest_.rows[room].room)),
                                    Printable(manifest_.Text(manifest_.rows[room].port)), Cell(room),
                                    seconds};
  };
  std::vector<std::size_t> widths;
  for (const std::string& h : heads) widths.push_back(Columns(h));
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const auto row = cells(room);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
  }
  const auto line = [&](const std::vector<std::string>& row) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) text += i + 1 < row.size() ? Pad(row[i], widths[i] + 2) : row[i];
    PrintLine(out, text);
  };
  line(heads);
  for (std::size_t room = 0; room < records_.size(); ++room) line(cells(room));

  // Below the table: what differs, room by room, then why a room could not be checked.
  std::vector<std::string> differ, failed, codesOnly;
  bool headed = false;
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const ManifestRow& row = manifest_.rows[room];
    const CheckState state = StateOf(room);
    if (state == CheckState::Differs) {
      differ.push_back(Room(room));
      if (!headed) Print(out, "\n");
      headed = true;
      PrintLine(out, Printable(manifest_.Text(row.room)) + ":");
      for (const std::string& text : DriftLines(Drift(room), records_[room].chunks, !row.codes.empty())) {
        for (const std::string& wrapped : Wrap(text, width, "  ")) PrintLine(out, wrapped);
      }
    } else if (state == CheckState::Matches && !row.codes.empty()) {
      codesOnly.push_back(Printable(manifest_.Text(row.room)));
    } else if (state != CheckState::Matches) {
      failed.push_back(Room(room));
    }
  }
  if (!codesOnly.empty()) {
    std::string rooms;
    for (const std::string& r : codesOnly) rooms += (rooms.empty() ? "" : ", ") + r;
    Print(out, "\n");
    for (const std::string& wrapped : Wrap(Text(TextId::WithReason, {.name = Text(BatchText::CheckCodesUnchecked), .reason = rooms}), width, "")) {
      PrintLine(out, wrapped);
    }
  }
  bool failHeaded = false;
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const Record& r = records_[room];
    if (!r.failure || r.failure->interrupted) continue;
    if (!failHeaded) PrintLine(out, "\n" + Text(TextId::FailedRooms));
    failHeaded = true;
    PrintCause(out, Text(TextId::RoomFailedAt, {.name = Room(room), .reason = Text(BatchText::StepCheck)}),
               CauseOf(*r.failure, Port(room)), width);
  }
  PrintLine(out, "\n" + CheckSummaryLine(records_.size(), differ, failed));
}

void CheckRooms::PrintJson(std::FILE* out) const {
  Print(out, std::string("{\n    \"ok\": ") + (ExitStatus() == kExitDone ? "true" : "false") +
                  ",\n    \"operation\": \"check\",\n    \"units\": [\n");
  static constexpr std::array<const char*, 5> kStates{"matches", "differs", "failed", "interrupted", "not_run"};
  for (std::size_t room = 0; room < records_.size(); ++room) {
    const ManifestRow& row = manifest_.rows[room];
    const Record& r = records_[room];
    const CheckState state = StateOf(room);
    QJsonObject unit{{"room", JsonText(manifest_.Text(row.room))},
                     {"port", JsonText(manifest_.Text(row.port))},
                     {"ok", state == CheckState::Matches},
                     {"state", kStates[static_cast<std::size_t>(state)]},
                     {"seconds", r.started ? static_cast<double>(r.seconds) : 0.0}};
    QJsonArray options;
    for (const OptionDrift& d : Drift(room)) {
      options.append(QJsonObject{{"name", d.option->name}, {"unit", d.unit}, {"manifest", d.wanted}});
    }
    if (r.options) unit["options"] = options;
    if (r.compared) {
      QJsonArray chunks;
      for (const int c : r.chunks) chunks.append(c);
      unit["chunks"] = chunks;
    }
    // The unit cannot report its codes back.
    if (!row.codes.empty()) unit["codes"] = "not_checkable";
    if (r.failure) {
      QJsonObject step = StepJson(*r.failure, Port(room));
      step["step"] = QString::fromStdString(r.failure->step);
      unit["steps"] = QJsonArray{step};
    }
    const QByteArray text = QJsonDocument(unit).toJson(QJsonDocument::Compact);
    PrintLine(out, "        " + text.toStdString() + (room + 1 < records_.size() ? "," : ""));
  }
  Print(out, "    ]\n}\n");
}

// The document, also into the report: written beside it and moved over it, so that a report is
// whole or the earlier one is kept.
bool WriteReport(const std::string& path, const std::function<void(std::FILE*)>& print, std::FILE* err) {
  const std::string part = path + ".part";
#ifdef _WIN32
  std::FILE* file = _wfopen(platform::WidePath(part).c_str(), L"wb");  // a narrow name is ANSI there
#else
  std::FILE* file = std::fopen(part.c_str(), "wb");
#endif
  bool ok = file != nullptr;
  if (file) {
    print(file);
    ok = std::fflush(file) == 0 && !std::ferror(file);
    ok = std::fclose(file) == 0 && ok;
  }
  std::error_code ec;
  ok = ok && platform::MoveIntoPlace(part, path, std::filesystem::exists(platform::PathFromUtf8(path), ec));
  if (!ok) {
    std::filesystem::remove(platform::PathFromUtf8(part), ec);
    PrintLine(err, "ccu-cli: " + Text(TextId::CannotWrite, {.name = path, .reason = std::strerror(errno)}));
  }
  return ok;
}

// Every problem of a manifest with its line, and that nothing was sent.
int RefuseManifest(const Request& request, const Manifest& manifest, std::FILE* out, std::FILE* err) {
  QJsonArray problems;
  for (const ManifestProblem& problem : manifest.problems) {
    PrintLine(err, "ccu-cli: " + Printable(request.file) + ": " + Printable(problem.text));
    QJsonObject entry{{"text", QString::fromStdString(problem.text)}};
    if (problem.line > 0) entry["line"] = problem.line;
    if (!problem.file.empty()) entry["file"] = QString::fromStdString(problem.file);
    if (!problem.reasonKind.empty()) entry["reason_kind"] = QString::fromStdString(problem.reasonKind);
    if (!problem.reason.empty()) entry["reason"] = QString::fromStdString(problem.reason);
    if (problem.chunk >= 0) entry["chunk"] = problem.chunk;
    problems.append(entry);
  }
  PrintLine(err, "ccu-cli: " + Text(BatchText::ManifestNothingSent));
  if (request.json) {
    const QJsonObject doc{{"ok", false},
                          {"operation", request.check ? "check" : "batch"},
                          {"outcome", "refused"},
                          {"reason_kind", "bad_manifest"},
                          {"reason", QString::fromStdString(manifest.Error())},
                          {"file", QString::fromStdString(request.file)},
                          {"problems", problems},
                          {"units", QJsonArray{}}};
    Print(out, QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString());
  }
  return kExitFailed;
}

// Columns the explanations are wrapped to: the terminal's, else a width most terminals have.
std::size_t TextWidth(std::FILE* out) {
  const auto size = TerminalSizeOf(out);
  return size ? static_cast<std::size_t>(std::max(size->columns - 1, 20)) : 100;
}

}  // namespace

int RunBatch(const Request& request, std::FILE* out, std::FILE* err) {
  // A check that cannot be run is a check that failed.
  const auto refused = [&](int status) { return request.check ? 2 : status; };
  Manifest manifest;
  {
    Refusal refusal;
    const auto text = ReadManifest(request.file, refusal);
    if (!text) return refused(Refuse(request, refusal, out, err));
    manifest = ParseManifest(std::move(*text));
  }
  if (manifest.Ok()) {
    AddSamePortTwice(manifest);
  }
  // A re-run: just the rooms named, or those an earlier run's report says did not succeed.
  std::optional<std::set<std::string>> only;
  if (!request.only.empty()) only = request.only;
  if (!request.failedFrom.empty()) {
    std::string why;
    only = FailedRoomsOf(request.failedFrom, why);
    if (!only) return refused(Refuse(request, {"bad_report", why, why}, out, err));
    if (only->empty()) {
      PrintLine(err, "ccu-cli: " + Printable(Text(BatchText::FailedFromNoneFailed, {.name = request.failedFrom})));
      if (request.json) {
        Print(out, std::string("{\n    \"ok\": true,\n    \"operation\": \"") + (request.check ? "check" : "batch") +
                       "\",\n    \"units\": []\n}\n");
      }
      return kExitDone;
    }
  }
  // A check makes no backup, so it neither needs nor makes the backup folders.
  if (request.check) {
    for (ManifestRow& row : manifest.rows) row.backup = {};
  }
  // The rows to run, their files and folders checked before any unit is asked.
  PrepareManifest(manifest, request.file, only ? &*only : nullptr);
  if (!manifest.Ok()) return refused(RefuseManifest(request, manifest, out, err));
  if (!request.report.empty()) {
    if (const auto problem = CheckImageTarget(request.report)) {
      return refused(
          Refuse(request, {FileFailureKindId(problem->failure.kind), problem->failure.systemText, problem->text}, out, err));
    }
  }
  const std::size_t jobs = request.jobs > 0 ? static_cast<std::size_t>(request.jobs) : 0;
  // Progress on a terminal, --json or not: the document goes to stdout.
  const bool showProgress = IsTerminal(err);
  const std::size_t width = TextWidth(out);

  // The check: each unit read and compared with its row (for --skip-matching, before the run).
  std::unique_ptr<CheckRooms> checked;
  if (request.check || request.skipMatching) {
    checked = std::make_unique<CheckRooms>(manifest);
    ProgressLines progress(err, showProgress, manifest.rows.size());
    std::size_t next = 0;
    RunUnits(
        [&]() -> std::optional<UnitPlan> {
          // Under --skip-matching a row with nothing to compare is not asked twice.
          while (next < manifest.rows.size() && request.skipMatching && manifest.rows[next].download.empty() &&
                 manifest.rows[next].options.empty()) {
            ++next;
          }
          if (next >= manifest.rows.size()) return std::nullopt;
          const std::size_t index = next++;
          return CheckPlanOf(manifest, index);
        },
        jobs, *checked, err, [&](const std::vector<const UnitRun*>& running) { progress.Draw(running, checked->Ended()); });
    progress.Clear();
    if (request.check) {
      const auto print = [&](std::FILE* file) { checked->PrintJson(file); };
      if (request.json) {
        print(out);
      } else {
        checked->PrintTable(out, width);
      }
      if (!request.report.empty() && !WriteReport(request.report, print, err)) return 2;
      return checked->ExitStatus();
    }
  }

  // What --skip-matching found in place already is not written again; a row that could not be
  // checked runs whole, and fails there with its own cause.
  std::vector<std::pair<bool, bool>> matched(manifest.rows.size());
  if (checked) {
    for (std::size_t i = 0; i < manifest.rows.size(); ++i) {
      ManifestRow& row = manifest.rows[i];
      const CheckState state = checked->StateOf(i);
      if (state != CheckState::Matches && state != CheckState::Differs) continue;
      if (!row.download.empty() && checked->ImageMatches(i)) {
        row.download = {};
        matched[i].first = true;
      }
      if (!row.options.empty() && checked->OptionsMatch(i)) {
        row.options = {};
        matched[i].second = true;
      }
    }
    checked.reset();
  }

  BatchRooms rooms(manifest);
  for (std::size_t i = 0; i < matched.size(); ++i) rooms.MarkMatched(i, matched[i].first, matched[i].second);
  ProgressLines progress(err, showProgress, manifest.rows.size());
  std::size_t next = 0;
  RunUnits(
      [&]() -> std::optional<UnitPlan> {
        if (next >= manifest.rows.size()) return std::nullopt;
        const std::size_t index = next++;
        return PlanOf(manifest, index);
      },
      jobs, rooms, err, [&](const std::vector<const UnitRun*>& running) { progress.Draw(running, rooms.Ended()); });
  progress.Clear();

  if (StopSignal() != 0) PrintLine(err, "ccu-cli: " + Text(TextId::StoppedBy, {.name = StopSignalName()}));
  const auto print = [&](std::FILE* file) { rooms.PrintJson(file); };
  if (request.json) {
    print(out);
  } else {
    rooms.PrintTable(out, width);
    rooms.PrintExplanations(out, width);
    PrintLine(out, "\n" + SummaryLine(rooms.Summaries()));
  }
  if (!request.report.empty() && !WriteReport(request.report, print, err)) return kExitFailed;
  return rooms.AllOk() ? kExitDone : kExitFailed;
}

}  // namespace ccu::cli
