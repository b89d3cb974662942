#include "cli/cli_run.h"
#include "cli/console_out.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/cli_texts.h"
#include "cli/outcome_json.h"
#include "cli/progress_bar.h"
#include "cli/run_recorder.h"
#include "cli/stop_signals.h"
#include "config/app_paths.h"
#include "config/backup_store.h"
#include "config/platform/file_replace.h"
#include "config/platform/utf8_path.h"
#include "config/config_ini.h"
#include "link/qt/port_names.h"
#include "link/qt/port_device.h"
#include "ops/mcu_image.h"
#include "ops/notices.h"
#include "ops/session.h"
#include "sim/line_device.h"
#ifndef _WIN32
#include "sim/pty_server.h"
#endif

namespace ccu::cli {

namespace {

constexpr int kTickMs = 10;
// The erase and the options have no reply time-out of their own; a script must not wait for ever.
constexpr int kDirectReplyTicks = SendQueue::kReplyTimeoutTicks;
// After a failed exchange a request may still be on its way to the unit; its answer must not reach
// the next run on this port. The line counts as quiet after this many ticks without a byte.
constexpr int kQuietTicksBeforeExit = 20;

void Say(std::FILE* err, const std::string& text) { PrintLine(err, "ccu-cli: " + text); }

// A box as a script's log shows it: the text, then each line of its detail indented below.
void Say(std::FILE* err, const Notice& box) {
  Say(err, box.text);
  std::string_view rest = box.detail;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    Say(err, "  " + std::string(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

// Every ending and every box, in order.

// One unit on one port: the session wired as the window wires it, without a Config.ini.
class Unit {
 public:
  Unit(const Request& request, std::FILE* err, bool showBar)
      : err_(err), bar_(err, showBar && !request.json), session_(OpenDevice(request), std::nullopt, nullptr, &bar_) {
    session_.SetObserver(&recorder_);
    session_.SetVerifyAfterDownload(request.verify);
    // A stop asked for by a signal is seen as the next reply comes in, before it can release the
    // next request, and not only at the next tick.
    device_->SetBytesReady([this] {
      if (StopSignal() != 0 && session_.IsBusy()) {
        session_.Abort();
        return;
      }
      session_.BytesArrived();
    });
  }
  ~Unit() { session_.SetObserver(nullptr); }

  Session& session() { return session_; }

  bool Open() {
    if (!session_.PortButton(portName_)) return false;
    // Whatever the port held came before this run: it answers nothing of ours.
    session_.Port().Poll();
    return true;
  }

  // Ticks until an ending of one of ops, or until limit ticks (0: none) pass without one.
  std::optional<Outcome> Await(std::initializer_list<Operation> ops, int limit = 0) {
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kTickMs);
    std::optional<Outcome> found;
    int waited = 0;
    // The endings since the last wait, a refusal given at the command itself included.
    const auto check = [&] {
      for (; consumed_ < recorder_.outcomes.size(); ++consumed_) {
        for (const Operation op : ops) {
          if (recorder_.outcomes[consumed_].op == op) {
            found = recorder_.outcomes[consumed_++];
            return true;
          }
        }
      }
      return limit > 0 && waited >= limit;
    };
    if (check()) return found;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      ++recorder_.ticks;
      ++waited;
      if (StopSignal() != 0 && !found) {
        // Nothing more is sent; a queued operation ends as itself, saying what it had done.
        if (!session_.Abort()) {
          Outcome stopped;
          stopped.op = *ops.begin();
          stopped.kind = OutcomeKind::Interrupted;
          recorder_.outcomes.push_back(stopped);
        }
        check();
        loop.exit(0);
        return;
      }
      session_.Tick();
      if (check()) loop.exit(0);
    });
    timer.start();
    loop.exec();
    bar_.Finish();
    return found;
  }

  // Ticks until the line has been quiet for a while (bounded by the reply time-out), so that the
  // answer to a request still in flight is taken here and not by the next run.
  void DrainLine() {
    if (!session_.IsOpen()) return;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kTickMs);
    const int start = recorder_.ticks;
    recorder_.lastByteTick = start;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      ++recorder_.ticks;
      session_.Tick();
      if (recorder_.ticks - recorder_.lastByteTick >= kQuietTicksBeforeExit ||
          recorder_.ticks - start >= SendQueue::kReplyTimeoutTicks) {
        loop.exit(0);
      }
    });
    timer.start();
    loop.exec();
  }

  // Says every box so far, once.
  void SayNotices() {
    for (; said_ < recorder_.notices.size(); ++said_) Say(err_, recorder_.notices[said_]);
  }

  // The exit status of an ending; a failure first lets the line go quiet. report gets the outcome
  // and every box.
  int Exit(const std::optional<Outcome>& outcome, QJsonObject* report = nullptr) {
    const bool ok = outcome && outcome->Ok();
    if (!ok) DrainLine();
    if (report) {
      QJsonObject json = outcome ? OutcomeJson(*outcome) : FailureJson("port_open_failed", portName_);
      for (auto it = report->begin(); it != report->end(); ++it) json[it.key()] = it.value();
      json["ok"] = ok;
      json["notices"] = NoticesJson(recorder_.notices);
      *report = json;
    }
    SayNotices();
    if (outcome && outcome->kind == OutcomeKind::EndedEarly) Say(err_, Text(TextId::EndedEarly));
    if (outcome && outcome->kind == OutcomeKind::Interrupted) {
      Say(err_, Text(TextId::StoppedBy, {.name = StopSignalName()}));
    }
    // A network port names the host that refused, stayed silent or went away.
    if (!ok && device_) {
      if (const std::string why = device_->FailureText(); !why.empty()) Say(err_, why);
    }
    return ok ? kExitDone : kExitFailed;
  }

 private:
  SerialDevice& OpenDevice(const Request& request) {
    portName_ = request.port;
#ifndef _WIN32
    // The simulated unit as ccu-config --sim serves it: on a pseudo-terminal where there is one,
    // else behind the device.
    if (request.sim) {
      try {
        simulated_ = std::make_unique<sim::PtyServer>();
        simulated_->Start();
        portName_ = simulated_->SlavePath();
      } catch (const std::exception&) {
        simulated_.reset();
      }
    }
#endif
    if (request.sim && portName_.empty()) {
      simLine_ = std::make_unique<sim::LineDevice>(systemDevice_);
      portName_ = sim::LineDevice::kPortName;
      device_ = simLine_.get();
    } else {
      device_ = &systemDevice_;
    }
    return *device_;
  }

  std::FILE* err_;
  std::string portName_;
  // Declared before the session, so that they outlive the port open on them.
#ifndef _WIN32
  std::unique_ptr<sim::PtyServer> simulated_;
#endif
  PortDevice systemDevice_;
  std::unique_ptr<sim::LineDevice> simLine_;
  SerialDevice* device_ = nullptr;  // the one the session uses
  ProgressBar bar_;
  RunRecorder recorder_;
  Session session_;
  std::size_t said_ = 0;
  std::size_t consumed_ = 0;
};

// The report of a run that never reached the unit.
int Refuse(QJsonObject* report, std::FILE* err, const char* outcomeId, const std::string& message) {
  Say(err, message);
  if (report) *report = FailureJson(outcomeId, message);
  return kExitFailed;
}

int RunPorts(std::FILE* out, QJsonObject* report) {
  std::vector<PortInfo> found = SystemSerialPortInfo();
  std::vector<std::string> names;
  for (const PortInfo& p : found) names.push_back(p.name);
  SortPortNames(names);
  QJsonArray ports;
  for (const std::string& name : names) {
    const PortInfo& info = *std::find_if(found.begin(), found.end(), [&](const PortInfo& p) { return p.name == name; });
    QJsonObject port{{"name", QString::fromStdString(name)}};
    std::string line = name;
    // What the system knows of the port: the adapter's description, maker, USB ids, serial number.
    const auto add = [&](const char* key, const std::string& value) {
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
    if (!report) PrintLine(out, line);
  }
  if (report) *report = QJsonObject{{"ok", true}, {"outcome", "done"}, {"ports", ports}, {"notices", QJsonArray{}}};
  return kExitDone;
}

// Whether file can be written (replaced, or created in its folder), tried without changing it.
std::optional<std::string> Unwritable(const std::string& file) {
  namespace fs = std::filesystem;
  if (const auto bad = FileNameFailure(file, FileAccess::Write)) return NameReason(*bad);
  const fs::path path = platform::PathFromUtf8(file);
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (fs::is_directory(path, ec)) return Text(TextId::IsAFolder);
    if (platform::IsReadOnlyFile(file)) return std::strerror(EACCES);
    return std::nullopt;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string folderName = platform::Utf8FromPath(folder);
  if (!fs::is_directory(folder, ec)) return Text(TextId::NoSuchFolder, {.name = folderName});
  // The same test the window makes of its own folder.
  if (!FolderTakesNewFiles(folderName + "/")) return std::strerror(EACCES);
  return std::nullopt;
}

int RunRead(const Request& request, std::FILE* err, QJsonObject* report) {
  // Nothing is asked of the unit for an image that could not be kept.
  if (const auto why = Unwritable(request.file)) {
    return Refuse(report, err, "file_error", Text(TextId::CannotWrite, {.name = request.file, .reason = *why}));
  }
  Unit unit(request, err, IsTerminal(err));
  if (!unit.Open()) return unit.Exit(std::nullopt, report);
  unit.session().StartMemoryRead();
  const auto outcome = unit.Await({Operation::Read});
  if (!outcome || !outcome->Ok()) return unit.Exit(outcome, report);
  // The whole image is in: now FILE gets it, in one replacement of the file, and only then is the
  // read said to have succeeded.
  if (const auto failed = ConfigIni(request.file).SaveMcuData(ImageTexts(outcome->image))) {
    return Refuse(report, err, "file_error", failed->text);
  }
  if (report) (*report)["file"] = QString::fromStdString(request.file);
  return unit.Exit(outcome, report);
}

// The image of FILE, checked before the port is touched.
std::optional<StoredImage> ImageOf(const Request& request, std::FILE* err, QJsonObject* report, int& status) {
  if (const auto why = WhyUnreadable(request.file)) {
    status = Refuse(report, err, "file_error", *why);
    return std::nullopt;
  }
  std::optional<Notice> unread;
  const auto values = ConfigIni(request.file).ReadMcuData(kChunkCount, &unread);
  if (unread) {
    status = Refuse(report, err, "file_error", unread->text);
    return std::nullopt;
  }
  return CheckStoredImage(values);
}

int RunDownload(const Request& request, std::FILE* err, QJsonObject* report) {
  int status = kExitFailed;
  const auto image = ImageOf(request, err, report, status);
  if (!image) return status;
  Unit unit(request, err, IsTerminal(err));
  if (!unit.Open()) return unit.Exit(std::nullopt, report);
  unit.session().StartMemoryDownload(*image);
  return unit.Exit(unit.Await({Operation::Download, Operation::ReadBack}), report);
}

int RunCompare(const Request& request, std::FILE* err, QJsonObject* report) {
  int status = kExitFailed;
  const auto image = ImageOf(request, err, report, status);
  if (!image) return status;
  Unit unit(request, err, IsTerminal(err));
  if (!unit.Open()) return unit.Exit(std::nullopt, report);
  if (image->badIndex >= 0) {
    Outcome refused;
    refused.op = Operation::Compare;
    refused.kind = image->badIndex == 0 ? OutcomeKind::NoImage : OutcomeKind::BadImage;
    const auto notices = NoticesFor(refused);
    for (const Notice& n : notices) Say(err, n.text);
    if (report) {
      *report = OutcomeJson(refused);
      (*report)["notices"] = NoticesJson(notices);
    }
    return kExitFailed;
  }
  unit.session().StartCompare(image->chunks);
  if (report) (*report)["file"] = QString::fromStdString(request.file);
  return unit.Exit(unit.Await({Operation::Compare}), report);
}

int RunCodes(const Request& request, std::FILE* err, QJsonObject* report) {
  if (const auto why = WhyUnreadable(request.file)) return Refuse(report, err, "file_error", *why);
  std::optional<Notice> unread;
  const CodeSet codes = ReadInfoFromIniFile(request.file, &unread);
  if (unread) return Refuse(report, err, "file_error", unread->text);
  Unit unit(request, err, false);
  if (!unit.Open()) return unit.Exit(std::nullopt, report);
  unit.session().StartCodeTransfer(codes);
  return unit.Exit(unit.Await({Operation::CodeTransfer}), report);
}

// An exchange without the queue: nothing times it out but this.
std::optional<Outcome> AwaitDirect(Unit& unit, Operation op, std::FILE* err) {
  if (auto outcome = unit.Await({op}, kDirectReplyTicks)) {
    if (outcome->kind == OutcomeKind::TimedOut) Say(err, NoticesFor(*outcome).front());
    return outcome;
  }
  Outcome timedOut;
  timedOut.op = op;
  timedOut.kind = OutcomeKind::TimedOut;
  timedOut.port = unit.session().Port().Name();
  // What the queue's time-out would have said.
  Say(err, NoticesFor(timedOut).front());
  return timedOut;
}

int RunErase(const Request& request, std::FILE* err, QJsonObject* report) {
  Unit unit(request, err, false);
  if (!unit.Open()) return unit.Exit(std::nullopt, report);
  unit.session().EraseAll();
  return unit.Exit(AwaitDirect(unit, Operation::Erase, err), report);
}

int RunOptions(const Request& request, std::FILE* out, std::FILE* err, QJsonObject* report) {
  Unit unit(request, err, false);
  if (!unit.Open()) return unit.Exit(std::nullopt, report);
  unit.session().ReadOptions();
  const auto read = AwaitDirect(unit, Operation::OptionsRead, err);
  if (!read->Ok() || !read->options) return unit.Exit(read, report);
  if (request.changes.empty()) {
    if (!report) Print(out, FormatOptions(*read->options));
    return unit.Exit(read, report);
  }
  OptionsState state = *read->options;
  for (const OptionChange& change : request.changes) ApplyOptionChange(change, state);
  unit.session().WriteOptions(state);
  if (report) (*report)["options"] = OptionsJson(state);
  return unit.Exit(AwaitDirect(unit, Operation::OptionsWrite, err), report);
}

int RunCommand(const Request& request, std::FILE* out, std::FILE* err, QJsonObject* report) {
  switch (request.command) {
    case Command::Ports:
      return RunPorts(out, report);
    case Command::Read:
      return RunRead(request, err, report);
    case Command::Download:
      return RunDownload(request, err, report);
    case Command::Codes:
      return RunCodes(request, err, report);
    case Command::Erase:
      return RunErase(request, err, report);
    case Command::Options:
      return RunOptions(request, out, err, report);
    case Command::Compare:
      return RunCompare(request, err, report);
    case Command::Batch:
      return RunBatch(request, out, err);
  }
  return kExitUsage;
}

}  // namespace

int Run(const Request& request, std::FILE* out, std::FILE* err) {
  const StopSignals stopSignals;
  QJsonObject report;
  const bool json = request.json && request.command != Command::Batch;  // batch prints its own
  int status = RunCommand(request, out, err, json ? &report : nullptr);
  if (StopSignal() != 0) status = 128 + StopSignal();
  if (json) {
    if (StopSignal() != 0) report["ok"] = false;
    Print(out, QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString());
  }
  return status;
}

}  // namespace ccu::cli
