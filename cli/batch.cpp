#include "cli/batch.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/batch_texts.h"
#include "cli/manifest.h"
#include "cli/manifest_check.h"
#include "cli/outcome_json.h"
#include "cli/progress_bar.h"
#include "cli/run_recorder.h"
#include "cli/stop_signals.h"
#include "config/backup_store.h"
#include "config/config_ini.h"
#include "config/platform/file_replace.h"
#include "link/qt/port_device.h"
#include "ops/notices.h"
#include "ops/session.h"

namespace ccu::cli {

namespace {

constexpr int kTickMs = 10;
constexpr int kDirectReplyTicks = SendQueue::kReplyTimeoutTicks;
constexpr int kQuietTicksBeforeClose = 20;
struct StepResult {
  std::string step;  // backup, download, codes, options, open
  bool ok = false;
  std::optional<Outcome> outcome;
  std::vector<Notice> notices;
  std::string file;     // backup: the file written
  std::string message;  // a failure that never reached the unit
};

class Percent final : public ProgressGauge {
 public:
  int value = 0;
  void SetProgress(int percent) override { value = percent; }
};


// One unit of the manifest and the steps it still has to run.
class BatchUnit {
 public:
  explicit BatchUnit(ManifestRow row) : row_(std::move(row)), session_(device_, std::nullopt, nullptr, &percent_) {
    session_.SetObserver(&recorder_);
    session_.SetVerifyAfterDownload(true);
    if (!row_.backup.empty()) plan_.push_back("backup");
    if (!row_.download.empty()) plan_.push_back("download");
    if (!row_.codes.empty()) plan_.push_back("codes");
    if (!row_.options.empty()) plan_.push_back("options");
  }
  ~BatchUnit() { session_.SetObserver(nullptr); }

  const ManifestRow& Row() const { return row_; }
  bool Started() const { return started_; }
  bool Finished() const { return finished_; }
  bool Ok() const {
    for (const StepResult& r : results_) {
      if (!r.ok) return false;
    }
    return finished_;
  }
  const std::vector<StepResult>& Results() const { return results_; }
  double Seconds() const { return std::chrono::duration<double>(end_ - start_).count(); }
  std::string BackupFile() const {
    for (const StepResult& r : results_) {
      if (r.step == "backup" && r.ok) return r.file;
    }
    return {};
  }
  // "backup 40%", "done", "failed at codes".
  std::string State() const {
    if (!started_) return Text(TextId::Waiting);
    if (finished_) return Ok() ? Text(TextId::Done) : Text(TextId::FailedAt, {.name = results_.back().step});
    if (draining_) return Text(TextId::Finishing);
    return step_ + " " + std::to_string(percent_.value) + "%";
  }

  void Start() {
    started_ = true;
    start_ = std::chrono::steady_clock::now();
    if (!session_.PortButton(row_.port)) {
      StepResult open{"open", false, recorder_.outcomes.empty() ? std::nullopt : std::optional(recorder_.outcomes.back()),
                      recorder_.notices, {}, {}};
      // The box's text with the system's or the host's own words: why.
      std::string why = device_.FailureText();
      if (why.empty()) why = device_.LastOpenError().systemText;
      open.message = open.notices.empty() || why.empty()
                         ? why
                         : Text(TextId::WithReason, {.name = open.notices.front().text, .reason = why});
      results_.push_back(open);
      Close();
      return;
    }
    // Whatever the port held came before this run.
    session_.Port().Poll();
    NextStep();
  }

  void Tick() {
    if (!started_ || finished_) return;
    ++recorder_.ticks;
    if (draining_) {
      session_.Tick();
      if (recorder_.ticks - recorder_.lastByteTick >= kQuietTicksBeforeClose || recorder_.ticks - drainStart_ >= kDirectReplyTicks) {
        Close();
      }
      return;
    }
    if (StopSignal() != 0 && !awaiting_.empty()) {
      if (!session_.Abort()) Synthesize(OutcomeKind::Interrupted);
    } else {
      session_.Tick();
    }
    if (awaiting_.empty()) return;
    ++waited_;
    if (auto outcome = Found()) {
      Ended(*outcome);
    } else if (limit_ > 0 && waited_ >= limit_) {
      Synthesize(OutcomeKind::TimedOut);
      if (auto timedOut = Found()) Ended(*timedOut);
    }
  }

 private:
  void Await(std::vector<Operation> ops, int limit = 0) {
    awaiting_ = std::move(ops);
    limit_ = limit;
    waited_ = 0;
  }
  void Synthesize(OutcomeKind kind) {
    Outcome outcome;
    outcome.op = awaiting_.front();
    outcome.kind = kind;
    recorder_.outcomes.push_back(outcome);
  }
  std::optional<Outcome> Found() {
    for (; consumed_ < recorder_.outcomes.size(); ++consumed_) {
      for (const Operation op : awaiting_) {
        if (recorder_.outcomes[consumed_].op == op) return recorder_.outcomes[consumed_++];
      }
    }
    return std::nullopt;
  }
  std::vector<Notice> NewNotices() {
    std::vector<Notice> fresh(recorder_.notices.begin() + static_cast<std::ptrdiff_t>(noticesSeen_),
                              recorder_.notices.end());
    noticesSeen_ = recorder_.notices.size();
    return fresh;
  }

  void NextStep() {
    awaiting_.clear();
    if (stepIndex_ >= plan_.size() || StopSignal() != 0) {
      if (StopSignal() != 0 && stepIndex_ < plan_.size()) {
        results_.push_back({plan_[stepIndex_], false, std::nullopt, {}, {}, Text(TextId::Stopped)});
      }
      Close();
      return;
    }
    step_ = plan_[stepIndex_++];
    percent_.value = 0;
    if (step_ == "backup") {
      session_.StartMemoryRead();
      Await({Operation::Read});
    } else if (step_ == "download") {
      if (!Readable(row_.download)) return Fail(Text(TextId::CannotRead, {.name = row_.download}));
      std::optional<Notice> unread;
      const auto values = ConfigIni(row_.download).ReadMcuData(kChunkCount, &unread);
      if (unread) return Fail(unread->text);
      session_.StartMemoryDownload(CheckStoredImage(values));
      Await({Operation::Download, Operation::ReadBack});
    } else if (step_ == "codes") {
      if (!Readable(row_.codes)) return Fail(Text(TextId::CannotRead, {.name = row_.codes}));
      std::optional<Notice> unread;
      const CodeSet codes = ReadInfoFromIniFile(row_.codes, &unread);
      if (unread) return Fail(unread->text);
      session_.StartCodeTransfer(codes);
      Await({Operation::CodeTransfer});
    } else {
      session_.ReadOptions();
      optionsWritten_ = false;
      Await({Operation::OptionsRead}, kDirectReplyTicks);
    }
  }

  void Fail(const std::string& message) {
    results_.push_back({step_, false, std::nullopt, NewNotices(), {}, message});
    Close();
  }

  void Ended(const Outcome& outcome) {
    awaiting_.clear();
    if (step_ == "options" && outcome.op == Operation::OptionsRead && outcome.Ok() && outcome.options) {
      OptionsState state = *outcome.options;
      for (const OptionChange& change : row_.changes) ApplyOptionChange(change, state);
      session_.WriteOptions(state);
      Await({Operation::OptionsWrite}, kDirectReplyTicks);
      return;
    }
    StepResult result{step_, outcome.Ok(), outcome, NewNotices(), {}, {}};
    if (result.ok && step_ == "backup") {
      const std::vector<std::string> values = ImageTexts(outcome.image);
      // Named by the time and the room; whole or not at all, never over another file.
      if (auto failed = BackupStore(row_.backup).Write(values, row_.room, std::time(nullptr), &result.file)) {
        result.ok = false;
        result.message = failed->text;
      }
    }
    results_.push_back(result);
    if (!result.ok) {
      // The request in flight is answered here, not on the next run on this port.
      draining_ = true;
      drainStart_ = recorder_.ticks;
      recorder_.lastByteTick = recorder_.ticks;
      return;
    }
    NextStep();
  }

  void Close() {
    if (session_.IsOpen()) session_.PortButton(row_.port);
    finished_ = true;
    draining_ = false;
    end_ = std::chrono::steady_clock::now();
  }

  ManifestRow row_;
  PortDevice device_;
  Percent percent_;
  RunRecorder recorder_;
  Session session_;
  std::vector<std::string> plan_;
  std::size_t stepIndex_ = 0;
  std::string step_;
  std::vector<Operation> awaiting_;
  int limit_ = 0;
  int waited_ = 0;
  int drainStart_ = 0;
  bool draining_ = false;
  bool optionsWritten_ = false;
  std::size_t consumed_ = 0;
  std::size_t noticesSeen_ = 0;
  bool started_ = false;
  bool finished_ = false;
  std::vector<StepResult> results_;
  std::chrono::steady_clock::time_point start_, end_;
};

// Columns a text takes on a terminal: East Asian wide characters take two.
std::size_t Columns(const std::string& s) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    columns += len >= 3 ? 2 : 1;
    i += len;
  }
  return columns;
}

std::string Pad(const std::string& s, std::size_t width) {
  const std::size_t used = Columns(s);
  return used >= width ? s : s + std::string(width - used, ' ');
}

// A step's cell: "ok", "-" for a step the row does not ask for, or why it failed.
std::string Cell(const BatchUnit& unit, const std::string& step) {
  for (const StepResult& r : unit.Results()) {
    if (r.step != step) continue;
    if (r.ok) return Text(TextId::Ok);
    std::string why = r.outcome ? OutcomeKindId(r.outcome->kind) : "error";
    if (!r.notices.empty()) why = r.notices.front().text;
    if (!r.message.empty()) why = r.message;
    return Text(TextId::Failed, {.reason = why});
  }
  const ManifestRow& row = unit.Row();
  const bool asked = (step == "backup" && !row.backup.empty()) || (step == "download" && !row.download.empty()) ||
                     (step == "codes" && !row.codes.empty()) || (step == "options" && !row.options.empty());
  return asked ? Text(TextId::NotRun) : "-";
}

void PrintTable(const std::vector<std::unique_ptr<BatchUnit>>& units, std::FILE* out) {
  std::vector<std::string> heads;
  for (const TextId head : {TextId::HeadRoom, TextId::HeadPort, TextId::HeadOpen, TextId::HeadBackup,
                            TextId::HeadDownload, TextId::HeadCodes, TextId::HeadOptions, TextId::HeadBackupFile,
                            TextId::HeadTime}) {
    heads.push_back(Text(head));
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& unit : units) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", unit->Seconds());
    rows.push_back({unit->Row().room, unit->Row().port, Cell(*unit, "open") == "-" ? Text(TextId::Ok) : Cell(*unit, "open"),
                    Cell(*unit, "backup"), Cell(*unit, "download"), Cell(*unit, "codes"), Cell(*unit, "options"),
                    unit->BackupFile().empty() ? "-" : unit->BackupFile(), seconds});
  }
  std::vector<std::size_t> widths;
  for (const std::string& h : heads) widths.push_back(Columns(h));
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
  }
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) text += i + 1 < cells.size() ? Pad(cells[i], widths[i] + 2) : cells[i];
    std::fprintf(out, "%s\n", text.c_str());
  };
  line(heads);
  for (const auto& row : rows) line(row);
}

QJsonObject UnitJson(const BatchUnit& unit) {
  QJsonArray steps;
  for (const StepResult& r : unit.Results()) {
    QJsonObject step = r.outcome ? OutcomeJson(*r.outcome) : QJsonObject{};
    step["step"] = QString::fromStdString(r.step);
    step["ok"] = r.ok;
    if (!r.outcome) step["outcome"] = r.ok ? "done" : "file_error";
    step["notices"] = NoticesJson(r.notices);
    if (!r.file.empty()) step["file"] = QString::fromStdString(r.file);
    if (!r.message.empty()) step["message"] = QString::fromStdString(r.message);
    steps.append(step);
  }
  QJsonObject json{{"room", QString::fromStdString(unit.Row().room)},
                   {"port", QString::fromStdString(unit.Row().port)},
                   {"ok", unit.Ok()},
                   {"steps", steps},
                   {"seconds", unit.Seconds()}};
  if (!unit.BackupFile().empty()) json["backup_file"] = QString::fromStdString(unit.BackupFile());
  return json;
}

// One line per unit, redrawn in place on a terminal.
class ProgressLines {
 public:
  ProgressLines(std::FILE* err, bool enabled) : err_(err), enabled_(enabled) {}
  void Draw(const std::vector<std::unique_ptr<BatchUnit>>& units) {
    if (!enabled_) return;
    if (drawn_ > 0) std::fprintf(err_, "\033[%zuA", drawn_);
    for (const auto& unit : units) {
      std::fprintf(err_, "\r\033[K%s  %s  %s\n", unit->Row().room.c_str(), unit->Row().port.c_str(),
                   unit->State().c_str());
    }
    drawn_ = units.size();
    std::fflush(err_);
  }

 private:
  std::FILE* err_;
  bool enabled_;
  std::size_t drawn_ = 0;
};

}  // namespace

int RunBatch(const Request& request, std::FILE* out, std::FILE* err) {
  const Manifest manifest = LoadManifest(request.file);
  if (!manifest.Ok()) {
    for (const ManifestProblem& problem : manifest.problems) {
      std::fprintf(err, "ccu-cli: %s: %s\n", request.file.c_str(), problem.text.c_str());
    }
    std::fprintf(err, "ccu-cli: %s\n", Text(BatchText::ManifestNothingSent).c_str());
    return kExitFailed;
  }
  std::vector<std::unique_ptr<BatchUnit>> units;
  for (const ManifestRow& row : manifest.rows) units.push_back(std::make_unique<BatchUnit>(row));
  const std::size_t jobs = request.jobs > 0 ? static_cast<std::size_t>(request.jobs) : units.size();

  ProgressLines progress(err, !request.json && IsTerminal(err));
  QEventLoop loop;
  QTimer timer;
  timer.setInterval(kTickMs);
  int redraw = 0;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    std::size_t running = 0;
    bool all = true;
    for (const auto& unit : units) {
      if (unit->Started() && !unit->Finished()) ++running;
    }
    for (const auto& unit : units) {
      if (!unit->Started() && running < jobs && StopSignal() == 0) {
        unit->Start();
        if (!unit->Finished()) ++running;
      }
      unit->Tick();
      if (!unit->Finished() && (unit->Started() || StopSignal() == 0)) all = false;
    }
    if (++redraw % 10 == 0) progress.Draw(units);
    if (all) loop.exit(0);
  });
  timer.start();
  loop.exec();
  progress.Draw(units);

  bool ok = true;
  for (const auto& unit : units) ok = ok && unit->Ok();
  if (request.json) {
    QJsonArray list;
    for (const auto& unit : units) list.append(UnitJson(*unit));
    const QJsonDocument doc(QJsonObject{{"ok", ok}, {"units", list}});
    std::fputs(doc.toJson(QJsonDocument::Indented).constData(), out);
  } else {
    PrintTable(units, out);
  }
  return ok ? kExitDone : kExitFailed;
}

}  // namespace ccu::cli
