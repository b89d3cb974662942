#include "cli/cli_run.h"

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/progress_bar.h"
#include "config/backup_store.h"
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

void Say(std::FILE* err, const std::string& text) { std::fprintf(err, "ccu-cli: %s\n", text.c_str()); }

bool Readable(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// Every ending and every box, in order.
class Recorder final : public SessionObserver {
 public:
  std::vector<Outcome> outcomes;
  std::vector<Notice> notices;
  int ticks = 0;
  int lastByteTick = 0;
  void OnOutcome(const Outcome& outcome) override { outcomes.push_back(outcome); }
  void OnNotice(const Notice& notice) override { notices.push_back(notice); }
  void OnReceived(std::span<const std::uint8_t>) override { lastByteTick = ticks; }
};

// One unit on one port: the session wired as the window wires it, without a Config.ini.
class Unit {
 public:
  Unit(const Request& request, std::FILE* err, bool showBar)
      : err_(err), bar_(err, showBar), session_(OpenDevice(request), std::nullopt, nullptr, &bar_) {
    session_.SetObserver(&recorder_);
    session_.SetVerifyAfterDownload(request.verify);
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
    for (; said_ < recorder_.notices.size(); ++said_) Say(err_, recorder_.notices[said_].text);
  }

  // The exit status of an ending; a failure first lets the line go quiet.
  int Exit(const std::optional<Outcome>& outcome) {
    const bool ok = outcome && outcome->Ok();
    if (!ok) DrainLine();
    SayNotices();
    if (outcome && outcome->kind == OutcomeKind::EndedEarly) Say(err_, "the unit ended the exchange early");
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
  Recorder recorder_;
  Session session_;
  std::size_t said_ = 0;
  std::size_t consumed_ = 0;
};

std::vector<std::string> ImageValues(const std::vector<ChunkData>& chunks) {
  std::vector<std::string> values;
  values.reserve(chunks.size());
  for (const auto& chunk : chunks) values.push_back(ChunkToText(chunk));
  return values;
}

int RunPorts(std::FILE* out) {
  std::vector<std::string> names = SystemSerialPorts();
  SortPortNames(names);
  for (const std::string& name : names) std::fprintf(out, "%s\n", name.c_str());
  return kExitDone;
}

int RunRead(const Request& request, std::FILE* err) {
  Unit unit(request, err, IsTerminal(err));
  if (!unit.Open()) return unit.Exit(std::nullopt);
  unit.session().StartMemoryRead();
  const auto outcome = unit.Await({Operation::Read});
  if (!outcome || !outcome->Ok()) return unit.Exit(outcome);
  // The whole image is in: now FILE gets it, in one replacement of the file, and only then is the
  // read said to have succeeded.
  if (const auto failed = ConfigIni(request.file).SaveMcuData(ImageValues(outcome->image))) {
    Say(err, failed->text);
    return kExitFailed;
  }
  return unit.Exit(outcome);
}

int RunDownload(const Request& request, std::FILE* err) {
  if (!Readable(request.file)) {
    Say(err, "cannot read " + request.file);
    return kExitFailed;
  }
  // Every value is checked before the port is touched.
  const StoredImage image = CheckStoredImage(ConfigIni(request.file).ReadMcuData(kChunkCount));
  Unit unit(request, err, IsTerminal(err));
  if (!unit.Open()) return unit.Exit(std::nullopt);
  unit.session().StartMemoryDownload(image);
  return unit.Exit(unit.Await({Operation::Download, Operation::ReadBack}));
}

int RunCodes(const Request& request, std::FILE* err) {
  if (!Readable(request.file)) {
    Say(err, "cannot read " + request.file);
    return kExitFailed;
  }
  Unit unit(request, err, false);
  if (!unit.Open()) return unit.Exit(std::nullopt);
  unit.session().StartCodeTransfer(ReadInfoFromIniFile(request.file));
  return unit.Exit(unit.Await({Operation::CodeTransfer}));
}

// An exchange without the queue: nothing times it out but this.
std::optional<Outcome> AwaitDirect(Unit& unit, Operation op) {
  if (auto outcome = unit.Await({op}, kDirectReplyTicks)) return outcome;
  Outcome timedOut;
  timedOut.op = op;
  timedOut.kind = OutcomeKind::TimedOut;
  return timedOut;
}

int RunErase(const Request& request, std::FILE* err) {
  Unit unit(request, err, false);
  if (!unit.Open()) return unit.Exit(std::nullopt);
  unit.session().EraseAll();
  const auto outcome = AwaitDirect(unit, Operation::Erase);
  // What the queue's time-out would have said.
  if (outcome->kind == OutcomeKind::TimedOut) Say(err, MakeNotice(NoticeId::TimedOut).text);
  return unit.Exit(outcome);
}

int RunOptions(const Request& request, std::FILE* out, std::FILE* err) {
  Unit unit(request, err, false);
  if (!unit.Open()) return unit.Exit(std::nullopt);
  unit.session().ReadOptions();
  const auto read = AwaitDirect(unit, Operation::OptionsRead);
  if (!read->Ok() || !read->options) {
    if (read->kind == OutcomeKind::TimedOut) Say(err, MakeNotice(NoticeId::TimedOut).text);
    return unit.Exit(read);
  }
  if (request.changes.empty()) {
    std::fputs(FormatOptions(*read->options).c_str(), out);
    return unit.Exit(read);
  }
  OptionsState state = *read->options;
  for (const OptionChange& change : request.changes) ApplyOptionChange(change, state);
  unit.session().WriteOptions(state);
  const auto written = AwaitDirect(unit, Operation::OptionsWrite);
  if (written->kind == OutcomeKind::TimedOut) Say(err, MakeNotice(NoticeId::TimedOut).text);
  return unit.Exit(written);
}

}  // namespace

int Run(const Request& request, std::FILE* out, std::FILE* err) {
  switch (request.command) {
    case Command::Ports:
      return RunPorts(out);
    case Command::Read:
      return RunRead(request, err);
    case Command::Download:
      return RunDownload(request, err);
    case Command::Codes:
      return RunCodes(request, err);
    case Command::Erase:
      return RunErase(request, err);
    case Command::Options:
      return RunOptions(request, out, err);
  }
  return kExitUsage;
}

}  // namespace ccu::cli
