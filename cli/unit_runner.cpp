#include "cli/unit_runner.h"

#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <variant>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/progress_bar.h"
#include "cli/stop_signals.h"
#include "cli/unit_files.h"
#include "link/network_port.h"
#include "link/qt/port_device.h"
#include "ops/notice_details.h"
#include "ops/notices.h"
#include "ops/session.h"
#include "sim/line_device.h"
#ifndef _WIN32
#include "sim/pty_server.h"
#endif

namespace ccu::cli {

namespace {

// A network port's own account (the host that refused or went away); a local port's is in its box.
std::string DeviceWords(const SerialDevice& device, const std::string& port) {
  const PortFailure failure = device.LastFailure();
  return failure.Failed() && IsNetworkPortName(port) ? PortFailureText(failure) : std::string();
}

constexpr int kTickMs = 10;
// The erase and the options have no reply time-out of their own; a script must not wait for ever.
constexpr int kDirectReplyTicks = SendQueue::kReplyTimeoutTicks;
// After a failed exchange a request may still be on its way to the unit; its answer must not reach
// the next run on this port. The line counts as quiet after this many ticks without a byte, and
// the wait is bounded by the reply time-out.
constexpr int kQuietTicks = 20;
constexpr int kDrainLimitTicks = SendQueue::kReplyTimeoutTicks;
// After a stop signal the user waits: the reply in flight (one chunk takes 35 ms at 38400 baud)
// is taken, but the run ends within 150 ms whatever the line does.
constexpr int kStopQuietTicks = 5;
constexpr int kStopDrainLimitTicks = 15;

}  // namespace

const char* StepName(StepKind kind) {
  switch (kind) {
    case StepKind::Read: return "read";
    case StepKind::Backup: return "backup";
    case StepKind::Download: return "download";
    case StepKind::Compare: return "compare";
    case StepKind::Codes: return "codes";
    case StepKind::Options: return "options";
    case StepKind::Erase: return "erase";
  }
  return "read";
}

Operation StepOperation(StepKind kind) {
  switch (kind) {
    case StepKind::Read:
    case StepKind::Backup: return Operation::Read;
    case StepKind::Download: return Operation::Download;
    case StepKind::Compare: return Operation::Compare;
    case StepKind::Codes: return Operation::CodeTransfer;
    case StepKind::Options: return Operation::OptionsRead;
    case StepKind::Erase: return Operation::Erase;
  }
  return Operation::Read;
}

// What the unit hears of its session: the endings it waits for, the boxes since its step began,
// and when the line last brought a byte.
struct UnitRun::Hearing final : SessionObserver {
  UnitRun* run = nullptr;
  std::vector<Notice> notices;
  std::optional<Outcome> opened;  // the port button's ending
  int lastByteTick = 0;
  void OnOutcome(const Outcome& outcome) override {
    if (outcome.op == Operation::PortOpen) opened = outcome;
    run->OnOutcome(outcome);
  }
  void OnNotice(const Notice& notice) override { notices.push_back(notice); }
  void OnReceived(std::span<const std::uint8_t>) override { lastByteTick = run->ticks_; }
};

namespace {

// The step's progress, kept for the state line and drawn as a bar where asked.
struct Gauge final : ProgressGauge {
  explicit Gauge(ProgressBar& drawn) : bar(drawn) {}
  ProgressBar& bar;
  int value = 0;
  void SetProgress(int percent) override {
    value = percent;
    bar.SetProgress(percent);
  }
};

// A step's input, read before the port opens.
struct Input {
  std::optional<StoredImage> image;
  std::optional<CodeSet> codes;
};

}  // namespace

// Everything a running unit holds, made as it starts and gone as it ends.
struct UnitRun::Parts {
  Parts(std::FILE* err, bool drawBar) : bar(err, drawBar), gauge(bar) {}
  ~Parts() {
    if (session) session->RemoveObserver(&hearing);
    session.reset();
  }
  QObject context;  // of the queued calls that end a step
  std::vector<Input> inputs;
#ifndef _WIN32
  std::unique_ptr<sim::PtyServer> simulated;
#endif
  // Declared before the session, so that they outlive the port open on them.
  PortDevice system;
  std::unique_ptr<sim::LineDevice> simLine;
  SerialDevice* device = nullptr;
  ProgressBar bar;
  Gauge gauge;
  Hearing hearing;
  std::optional<Outcome> pending;  // the ending waited for, its step's end queued
  std::optional<Session> session;
};

UnitRun::UnitRun(UnitPlan plan, UnitListener& listener, std::FILE* err)
    : plan_(std::move(plan)), listener_(listener), err_(err), portName_(plan_.port) {}

UnitRun::~UnitRun() = default;

std::string UnitRun::State() const {
  if (!started_) return Text(TextId::Waiting);
  if (finished_) return Text(TextId::Done);
  if (draining_) return Text(TextId::Finishing);
  if (stepIndex_ >= plan_.steps.size() || !parts_) return Text(TextId::Finishing);
  return StepWord(plan_.steps[stepIndex_].kind) + " " + std::to_string(parts_->gauge.value) + "%";
}

double UnitRun::Seconds() const {
  if (!started_) return 0;
  const auto end = finished_ ? end_ : std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start_).count();
}

void UnitRun::Start(std::function<void(UnitRun&)> onEnd) {
  onEnd_ = std::move(onEnd);
  started_ = true;
  start_ = std::chrono::steady_clock::now();
  parts_ = std::make_unique<Parts>(err_, plan_.progressBar);
  parts_->hearing.run = this;
  // An open that waits for a network port's far end ends at once on Ctrl-C.
  parts_->system.SetStopRequested([] { return StopSignal() != 0; });
  if (!Prepare() || !Open()) {
    End();
    return;
  }
  NextStep();
}

StepResult UnitRun::ResultOf(const StepPlan& step) const {
  StepResult result;
  result.step = StepName(step.kind);
  result.kind = step.kind;
  result.stepFile = step.file;
  return result;
}

// Every file the steps need, before anything is asked of the unit: a step that cannot run stops
// the unit before its port opens.
bool UnitRun::Prepare() {
  for (const StepPlan& step : plan_.steps) {
    Input input;
    std::optional<FileProblem> problem;
    std::optional<Outcome> refused;
    switch (step.kind) {
      case StepKind::Read:
        problem = CheckImageTarget(step.file);
        break;
      case StepKind::Download:
      case StepKind::Compare: {
        auto read = ReadImageFile(step.file, step.kind == StepKind::Download ? Operation::Download : Operation::Compare);
        if (auto* p = std::get_if<FileProblem>(&read)) {
          problem = std::move(*p);
        } else {
          ImageInput& image = std::get<ImageInput>(read);
          refused = image.refused;
          input.image = std::move(image.image);
        }
        break;
      }
      case StepKind::Codes: {
        auto read = ReadCodeSetFile(step.file);
        if (auto* p = std::get_if<FileProblem>(&read)) {
          problem = std::move(*p);
        } else {
          input.codes = std::move(std::get<CodeSet>(read));
        }
        break;
      }
      case StepKind::Backup:
      case StepKind::Options:
      case StepKind::Erase:
        break;
    }
    if (problem || refused) {
      StepResult result = ResultOf(step);
      result.file = std::move(problem);
      if (refused) {
        result.outcome = refused;
        result.notices = NoticesFor(*refused, RunLanguage());
      }
      stepIndex_ = static_cast<std::size_t>(&step - plan_.steps.data());
      Report(std::move(result));
      return false;
    }
    parts_->inputs.push_back(std::move(input));
  }
  return true;
}

bool UnitRun::Open() {
  Parts& p = *parts_;
#ifndef _WIN32
  // The simulated unit as ccu-config --sim serves it: on a pseudo-terminal where there is one,
  // else behind the device.
  if (plan_.sim) {
    try {
      p.simulated = std::make_unique<sim::PtyServer>();
      p.simulated->Start();
      portName_ = p.simulated->SlavePath();
    } catch (const std::exception&) {
      p.simulated.reset();
      portName_.clear();
    }
  }
#endif
  if (plan_.sim && portName_.empty()) {
    p.simLine = std::make_unique<sim::LineDevice>(p.system);
    portName_ = sim::LineDevice::kPortName;
    p.device = p.simLine.get();
  } else {
    p.device = &p.system;
  }
  // Without a Config.ini: a read's image is only in its outcome, and a download's image is handed in.
  p.session.emplace(*p.device, std::nullopt, nullptr, &p.gauge);
  p.session->SetLanguage(RunLanguage());
  p.session->AddObserver(&p.hearing);
  p.session->SetVerifyAfterDownload(plan_.verify);
  // A network port's open runs the event loop while it waits for the far end: the ticks that
  // come meanwhile leave this unit alone.
  opening_ = true;
  const bool opened = p.session->PortButton(portName_);
  opening_ = false;
  if (!opened) {
    StepResult result;
    result.step = kOpenStep;
    result.outcome = p.hearing.opened;
    // The box's detail names the port or host, the system's reason and the hint.
    result.notices = std::move(p.hearing.notices);
    Report(std::move(result));
    return false;
  }
  // Whatever the port held came before this run: it answers nothing of ours.
  p.session->Port().Poll();
  p.hearing.notices.clear();
  listener_.OnOpened(*this);
  return true;
}

void UnitRun::Await(std::vector<Operation> ops, int limit) {
  awaiting_ = std::move(ops);
  limit_ = limit;
  waited_ = 0;
  parts_->pending.reset();
}

void UnitRun::NextStep() {
  if (stopping_ || stepIndex_ >= plan_.steps.size()) {
    End();
    return;
  }
  const StepPlan& step = plan_.steps[stepIndex_];
  const Input& input = parts_->inputs[stepIndex_];
  Session& session = *parts_->session;
  parts_->gauge.value = 0;
  parts_->hearing.notices.clear();
  // What is awaited is set first: a command refused at once ends as it is called.
  switch (step.kind) {
    case StepKind::Read:
    case StepKind::Backup:
      Await({Operation::Read}, 0);
      session.StartMemoryRead();
      break;
    case StepKind::Download:
      Await({Operation::Download, Operation::ReadBack}, 0);
      session.StartMemoryDownload(*input.image);
      break;
    case StepKind::Compare:
      Await({Operation::Compare}, 0);
      session.StartCompare(input.image->chunks);
      break;
    case StepKind::Codes:
      Await({Operation::CodeTransfer}, 0);
      session.StartCodeTransfer(*input.codes);
      break;
    case StepKind::Options:
      Await({Operation::OptionsRead}, kDirectReplyTicks);
      session.ReadOptions();
      break;
    case StepKind::Erase:
      Await({Operation::Erase}, kDirectReplyTicks);
      session.EraseAll();
      break;
  }
}

void UnitRun::OnOutcome(const Outcome& outcome) {
  if (parts_->pending || std::find(awaiting_.begin(), awaiting_.end(), outcome.op) == awaiting_.end()) return;
  parts_->pending = outcome;
  pendingTicks_ = 0;
  // The step ends on the loop, out of the session's own call.
  QMetaObject::invokeMethod(&parts_->context, [this] { TakePending(); }, Qt::QueuedConnection);
}

void UnitRun::TakePending() {
  if (!parts_ || !parts_->pending) return;
  Outcome ended = std::move(*parts_->pending);
  parts_->pending.reset();
  Ended(std::move(ended));
}

void UnitRun::Ended(Outcome outcome) {
  awaiting_.clear();
  Parts& p = *parts_;
  p.bar.Finish();
  const StepPlan& step = plan_.steps[stepIndex_];
  if (step.kind == StepKind::Options && outcome.op == Operation::OptionsRead && outcome.Ok() && outcome.options &&
      !step.changes.empty()) {
    if (stopping_) {
      // Stopped between the read and the write: nothing was changed.
      outcome.kind = OutcomeKind::Interrupted;
      outcome.op = Operation::OptionsWrite;
      return Ended(std::move(outcome));
    }
    // The block as the unit has it, the named values changed, written back whole.
    OptionsState state = *outcome.options;
    for (const OptionChange& change : step.changes) ApplyOptionChange(change, state);
    writtenOptions_ = state;
    Await({Operation::OptionsWrite}, kDirectReplyTicks);
    p.session->WriteOptions(state);
    return;
  }
  StepResult result = ResultOf(step);
  result.ok = outcome.Ok();
  result.interrupted = outcome.kind == OutcomeKind::Interrupted;
  result.notices = std::move(p.hearing.notices);
  p.hearing.notices.clear();
  if (result.ok && (step.kind == StepKind::Read || step.kind == StepKind::Backup)) {
    if (auto problem = KeepImage(step.kind, step.file, plan_.room, outcome.image, &result.written)) {
      // The image was not kept: the read's success is not the step's.
      result.ok = false;
      result.notices.clear();
      result.file = std::move(problem);
    }
  }
  // What a read brought is in its file now; the record keeps none of it.
  outcome.image.clear();
  outcome.image.shrink_to_fit();
  const bool exchangeFailed = !outcome.Ok();
  // The device's words, unless the outcome carries them into its box's reason already.
  if (exchangeFailed && !outcome.portFailure.Failed()) result.deviceText = DeviceWords(*p.device, portName_);
  result.options = outcome.op == Operation::OptionsWrite ? writtenOptions_ : outcome.options;
  result.outcome = std::move(outcome);
  const bool ok = result.ok;
  const bool interrupted = result.interrupted;
  Report(std::move(result));
  if (ok) {
    ++stepIndex_;
    NextStep();
  } else if (exchangeFailed) {
    Drain(interrupted);
  } else {
    End();
  }
}

void UnitRun::Report(StepResult result) { listener_.OnStep(*this, result); }

void UnitRun::Drain(bool interrupted) {
  if (!parts_->session || !parts_->session->IsOpen()) {
    End();
    return;
  }
  draining_ = true;
  drainStart_ = ticks_;
  parts_->hearing.lastByteTick = ticks_;
  const bool hurry = interrupted || stopping_;
  drainQuiet_ = hurry ? kStopQuietTicks : kQuietTicks;
  drainLimit_ = hurry ? kStopDrainLimitTicks : kDrainLimitTicks;
}

void UnitRun::Tick() {
  if (finished_) {
    ++ticksSinceEnd_;
    return;
  }
  if (!started_ || opening_ || !parts_ || !parts_->session) return;
  ++ticks_;
  Parts& p = *parts_;
  p.session->Tick();
  if (p.pending) {
    // The ending is told by a queued call; should the loop not deliver it, the tick takes it.
    if (++pendingTicks_ > 2) TakePending();
    return;
  }
  if (draining_) {
    if (ticks_ - p.hearing.lastByteTick >= drainQuiet_ || ticks_ - drainStart_ >= drainLimit_) End();
    return;
  }
  if (awaiting_.empty()) return;
  ++waited_;
  if (limit_ > 0 && waited_ >= limit_) {
    // What the queue's time-out would have said.
    Outcome timedOut;
    timedOut.op = awaiting_.front();
    timedOut.kind = OutcomeKind::TimedOut;
    timedOut.port = p.session->Port().Name();
    for (Notice& n : NoticesFor(timedOut, RunLanguage())) p.hearing.notices.push_back(std::move(n));
    OnOutcome(timedOut);
  }
}

void UnitRun::Stop() {
  if (!started_ || finished_ || stopping_) return;
  stopping_ = true;
  if (draining_) {
    drainQuiet_ = std::min(drainQuiet_, kStopQuietTicks);
    drainLimit_ = std::min(drainLimit_, ticks_ - drainStart_ + kStopDrainLimitTicks);
    return;
  }
  if (awaiting_.empty() || parts_->pending || !parts_->session) return;
  // Nothing more is sent; a queued operation ends as itself, saying what it had done.
  if (!parts_->session->Abort()) {
    Outcome stopped;
    stopped.op = awaiting_.front();
    stopped.kind = OutcomeKind::Interrupted;
    OnOutcome(stopped);
  }
}

void UnitRun::End() {
  if (finished_) return;
  draining_ = false;
  awaiting_.clear();
  if (parts_ && parts_->session && parts_->session->IsOpen()) parts_->session->PortButton(portName_);
  finished_ = true;
  end_ = std::chrono::steady_clock::now();
  listener_.OnUnitEnd(*this);
  if (onEnd_) onEnd_(*this);
}

void RunUnits(const std::function<std::optional<UnitPlan>()>& next, std::size_t jobs, UnitListener& listener,
              std::FILE* err, const std::function<void(const std::vector<const UnitRun*>&)>& onTick) {
  QEventLoop loop;
  QObject context;
  std::vector<std::unique_ptr<UnitRun>> running;
  bool exhausted = false;
  bool stopped = false;
  const auto view = [&] {
    std::vector<const UnitRun*> units;
    for (const auto& u : running) units.push_back(u.get());
    return units;
  };
  std::function<void()> fill;
  const auto remove = [&](const UnitRun* done) {
    std::erase_if(running, [done](const std::unique_ptr<UnitRun>& u) { return u.get() == done; });
    fill();
    if (running.empty()) loop.quit();
  };
  // A unit that ended goes on the loop (never from inside its own call), and the next one starts.
  const auto ended = [&](UnitRun& unit) {
    QMetaObject::invokeMethod(&context, [&remove, done = &unit] { remove(done); }, Qt::QueuedConnection);
  };
  fill = [&] {
    while (!stopped && !exhausted && (jobs == 0 || running.size() < jobs)) {
      std::optional<UnitPlan> plan = next();
      if (!plan) {
        exhausted = true;
        break;
      }
      running.push_back(std::make_unique<UnitRun>(std::move(*plan), listener, err));
      running.back()->Start(ended);
    }
  };
  QTimer timer;
  timer.setInterval(kTickMs);
  int ticks = 0;
  const auto stop = [&] {
    if (StopSignal() == 0 || stopped) return;
    stopped = true;
    for (const auto& u : running) u->Stop();
  };
  // The signal is heard as it comes, before the next reply can release another request.
  std::unique_ptr<QSocketNotifier> signalled;
  if (StopSignalDescriptor() >= 0) {
    signalled = std::make_unique<QSocketNotifier>(StopSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(signalled.get(), &QSocketNotifier::activated, &context, [&] {
      // Once is enough: the byte stays, and a second signal ends the program anyway.
      signalled->setEnabled(false);
      stop();
    });
  }
  QObject::connect(&timer, &QTimer::timeout, &context, [&] {
    stop();
    for (std::size_t i = 0; i < running.size(); ++i) running[i]->Tick();
    // Should the loop not deliver a unit's end, the tick takes the unit out.
    std::vector<const UnitRun*> stale;
    for (const auto& u : running) {
      if (u->Finished() && u->TicksSinceEnd() > 2) stale.push_back(u.get());
    }
    for (const UnitRun* u : stale) remove(u);
    if (onTick && ++ticks % 10 == 0) onTick(view());
  });
  fill();
  if (!running.empty()) {
    timer.start();
    loop.exec();
  }
  if (onTick) onTick(view());
}

}  // namespace ccu::cli
