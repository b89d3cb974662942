/*
 * Dispatches a request by its command: ports, presets and batch have runners of their own, and the
 * rest become a UnitPlan with one step that RunSingle gives to RunUnits. SingleRun listens to that
 * run, prints the boxes and errors of a step when it ends, and keeps the result, from which the
 * exit status and the JSON are taken afterwards. Run wraps this: it holds the signal object,
 * passes a report to fill only when a document is wanted, and prints that document last.
 */
#include "cli/cli_run.h"
#include "cli/console_out.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/cli_texts.h"
#include "cli/console_out.h"
#include "cli/outcome_json.h"
#include "cli/preset_source.h"
#include "cli/progress_bar.h"
#include "cli/step_cause.h"
#include "cli/stop_signals.h"
#include "cli/unit_runner.h"
#include "config/preset_library.h"
#include "link/qt/port_names.h"
#include "ops/notices.h"

namespace ccu::cli {

namespace {

void Say(std::FILE* err, const std::string& text) { PrintLine(err, "ccu-cli: " + text); }

// A box as a script's log shows it: the text, then each line of its detail indented below.
void Say(std::FILE* err, const Notice& box) {
  Say(err, box.text);
  std::string_view rest = box.detail;
  // For "a\nb" the first pass prints "a" and leaves "b"; the second finds no line break, prints
  // "b" and empties rest. A line break at the very end adds no empty line, and an empty detail
  // prints nothing.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    Say(err, "  " + std::string(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

int RunPorts(std::FILE* out, QJsonObject* report) {
  const std::vector<PortInfo> found = SystemSerialPortInfo();
  std::vector<std::string> names;
  for (const PortInfo& p : found) names.push_back(p.name);
  SortPortNames(names);
  QJsonArray ports;
  for (const std::string& name : names) {
    // The result is used without a check against end() because every name was copied from found.
    const PortInfo& info = *std::find_if(found.begin(), found.end(), [&](const PortInfo& p) { return p.name == name; });
    QJsonObject port{{"name", QString::fromStdString(name)}};
    std::string line = name;
    // What the system knows of the port: the adapter's description, maker, USB ids, serial number
    // (on Windows the device manager's entry; none under Wine).
    const auto add = [&](const char* key, const std::string& value) {
      // An unknown property is left out of both the JSON object and the text line, so a reader
      // must not count on a key being there.
      if (value.empty()) return;
      port[key] = QString::fromStdString(value);
      line += std::string("\t") + key + "=" + value;
    };
    add("description", info.description);
    add("manufacturer", info.maker);
    add("vendor_id", info.vendorId);
    add("product_id", info.productId);
    add("serial_number", info.serialNumber);
    ports.append(port);
    // With a report, stdout must hold the JSON document alone, so the lines are held back. Finding
    // no port is no failure: the list is empty and the status is still kExitDone.
    if (!report) PrintLine(out, line);
  }
  if (report) {
    *report = QJsonObject{{"ok", true}, {"operation", "ports"}, {"outcome", "done"}, {"ports", ports}, {"notices", QJsonArray{}}};
  }
  return kExitDone;
}

Operation OperationOf(Command command) {
  switch (command) {
    case Command::Read: return Operation::Read;
    case Command::Download: return Operation::Download;
    case Command::Codes: return Operation::CodeTransfer;
    case Command::Erase: return Operation::Erase;
    case Command::Options: return Operation::OptionsRead;
    case Command::Compare: return Operation::Compare;
    case Command::Ports:
    case Command::Batch:
    case Command::Presets: break;
  }
  return Operation::PortOpen;
}

// The command's one step.
StepPlan StepOf(const Request& request) {
  StepPlan step;
  // One field carries both sources: the prefix marks a preset, as in the codes cell of a manifest.
  // Parse never fills file and preset together, so nothing is lost by choosing one.
  step.file = request.preset.empty() ? request.file : std::string(kPresetCellPrefix) + request.preset;
  switch (request.command) {
    case Command::Read: step.kind = StepKind::Read; break;
    case Command::Download: step.kind = StepKind::Download; break;
    case Command::Codes: step.kind = StepKind::Codes; break;
    case Command::Erase: step.kind = StepKind::Erase; break;
    case Command::Options:
      step.kind = StepKind::Options;
      step.changes = request.changes;
      break;
    case Command::Compare: step.kind = StepKind::Compare; break;
    case Command::Ports:
    case Command::Batch:
    case Command::Presets: break;
  }
  return step;
}

// A single command's lines: every box of its step (the detail indented below), what ended it where
// no box says so, and the device's own words on a failure; the option values on out.
class SingleRun final : public UnitListener {
 public:
  SingleRun(const Request& request, std::FILE* out, std::FILE* err) : request_(request), out_(out), err_(err) {}

  void OnStep(const UnitRun& unit, const StepResult& result) override {
    // Kept because Json() needs the name after the run, when no UnitRun is at hand.
    port_ = unit.PortName();
    for (const Notice& box : result.notices) Say(err_, box);
    if (result.outcome && result.outcome->kind == OutcomeKind::EndedEarly) Say(err_, Text(TextId::EndedEarly));
    if (result.interrupted) Say(err_, Text(TextId::StoppedBy, {.name = StopSignalName()}));
    // A network port names the host that refused, stayed silent or went away.
    if (!result.ok && !result.deviceText.empty()) Say(err_, result.deviceText);
    if (result.file) {
      // A file has no box: its line, then what to do about it, indented as a box's detail is.
      Say(err_, result.file->text);
      if (const StepCause cause = CauseOf(result, port_); !cause.hint.empty()) Say(err_, "  " + cause.hint);
    }
    // Values are printed only when no change was asked for. With --json they stay off stdout,
    // which would otherwise hold more than the one document.
    if (result.ok && result.kind == StepKind::Options && request_.changes.empty() && result.options && !request_.json) {
      Print(out_, FormatOptions(*result.options));
    }
    result_ = result;
  }

  int Status() const { return result_ && result_->ok ? kExitDone : kExitFailed; }

  QJsonObject Json() const {
    // No step was ever reported. Status() treats this case as a failure too, so the document and
    // the exit status agree.
    if (!result_) return QJsonObject{{"ok", false}, {"operation", OperationId(OperationOf(request_.command))}};
    QJsonObject json = StepJson(*result_, port_);
    // The document names the command's operation, also where the unit was never reached.
    if (!result_->outcome || result_->outcome->op == Operation::PortOpen) {
      json["operation"] = OperationId(OperationOf(request_.command));
    }
    if (result_->ok && request_.command == Command::Compare) json["file"] = QString::fromStdString(request_.file);
    return json;
  }

 private:
  // Held by reference, so the request must outlive this object; RunSingle's parameter does.
  const Request& request_;
  std::FILE* out_;
  std::FILE* err_;
  std::string port_;
  std::optional<StepResult> result_;
};

int RunSingle(const Request& request, std::FILE* out, std::FILE* err, QJsonObject* report) {
  UnitPlan plan;
  plan.port = request.port;
  plan.sim = request.sim;
  plan.verify = request.verify;
  const bool long_ = request.command == Command::Read || request.command == Command::Download ||
                     request.command == Command::Compare;
  // A bar redraws itself, which only makes sense on a terminal; in a log or beside a JSON run it
  // would be noise.
  plan.progressBar = long_ && !request.json && IsTerminal(err);
  plan.steps.push_back(StepOf(request));
  SingleRun run(request, out, err);
  // RunUnits asks the callback for plans until it gets none. This flag hands out the single plan
  // on the first call and ends the supply on the second.
  bool given = false;
  RunUnits(
      [&]() -> std::optional<UnitPlan> {
        if (given) return std::nullopt;
        given = true;
        return plan;
      },
      1, run, err);
  if (report) *report = run.Json();
  return run.Status();
}

int RunCommand(const Request& request, std::FILE* out, std::FILE* err, QJsonObject* report) {
  switch (request.command) {
    case Command::Ports:
      return RunPorts(out, report);
    case Command::Batch:
      return RunBatch(request, out, err);
    case Command::Presets:
      return RunPresets(out, report);
    default:
      return RunSingle(request, out, err, report);
  }
}

}  // namespace

int Run(const Request& request, std::FILE* out, std::FILE* err) {
  // Looks unused, but its lifetime matters: it exists before the command starts and until
  // StopSignal() has been read for the last time below.
  const StopSignals stopSignals;
  QJsonObject report;
  const bool json = request.json && request.command != Command::Batch;  // batch prints its own
  int status = RunCommand(request, out, err, json ? &report : nullptr);
  // Follows the shell convention for a run ended by a signal: SIGINT (2) gives 130, SIGTERM (15)
  // gives 143. It replaces the command's own status even if that was a success, and the document's
  // ok is set to false to match.
  if (StopSignal() != 0) status = 128 + StopSignal();
  if (json) {
    if (StopSignal() != 0) report["ok"] = false;
    Print(out, QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString());
  }
  return status;
}

void PrintRefusal(const ParsedArgs& parsed, std::FILE* out) {
  std::string operation = parsed.command.empty() ? "usage" : parsed.command;
  // These two commands are reported under an operation id that OperationOf also uses, so a refusal
  // and a real run carry the same name. The others keep the word typed, and a line without a
  // command is "usage".
  if (parsed.command == "codes") operation = OperationId(Operation::CodeTransfer);
  if (parsed.command == "options") operation = OperationId(Operation::OptionsRead);
  const QJsonObject doc{{"ok", false},
                        {"operation", QString::fromStdString(operation)},
                        {"outcome", "refused"},
                        {"reason_kind", QString::fromStdString(parsed.reasonKind)},
                        {"reason", QString::fromStdString(parsed.reason)},
                        {"notices", QJsonArray{}}};
  Print(out, QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString());
}

}  // namespace ccu::cli
