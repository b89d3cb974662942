// The one runner of ccu-cli's units: a single command is a batch of one unit. Each unit runs its
// steps in order on its own port and stops at its first failure; all units share one event loop
// and one 10 ms tick. A unit's files are checked (and its inputs read) before its port is opened;
// a step ends when the session tells its outcome (a queued call on the loop, nothing polls for it);
// after a failure the line is let go quiet before the port closes, so that the answer to a request
// still in flight reaches nobody. A unit's session, device and inputs exist only while it runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_names.h"
#include "config/file_failure.h"
#include "ops/notice.h"
#include "ops/option_block.h"
#include "ops/outcome.h"

namespace ccu::cli {

enum class StepKind : std::uint8_t {
  Read,      // the image into a file (its other sections kept)
  Backup,    // the image as a new file of a backup folder, named by the time and the room
  Download,  // an image file into the unit, read back unless the plan says not to
  Compare,   // the unit against an image file
  Codes,     // a code-set file's transfer
  Options,   // the option block: printed, or read, changed and written back
  Erase,
};

// "read", "backup", "download", "compare", "codes", "options", "erase".
const char* StepName(StepKind kind);
// The operation a step starts first.
Operation StepOperation(StepKind kind);
// The step a failed port open is told as.
inline constexpr const char* kOpenStep = "open";

struct StepPlan {
  StepKind kind = StepKind::Read;
  // Read: the file the image goes into; Backup: the folder; Download, Compare: the image file;
  // Codes: the code-set file.
  std::string file;
  std::vector<OptionChange> changes;  // Options: the values to change; none: read only
};

struct UnitPlan {
  std::size_t tag = 0;     // the caller's own number for the unit (a manifest row)
  std::string room;        // the backups' label; empty for a single command
  std::string port;        // as the port box takes it
  bool sim = false;        // the simulated unit inside the process instead of the port
  bool verify = true;      // Download: read the unit back and compare
  bool progressBar = false;  // a bar on the err stream while a step runs
  std::vector<StepPlan> steps;
};

// A file a step could not read or write, in the config layer's terms, and the line said for it.
struct FileProblem {
  FileFailure failure;
  std::string text;
};

struct StepResult {
  std::string step;                 // kOpenStep or StepName
  StepKind kind = StepKind::Read;   // meaningless for kOpenStep
  std::string stepFile;             // the step's file or folder, as planned
  bool ok = false;
  bool interrupted = false;         // ended by a stop signal
  std::optional<Outcome> outcome;   // the ending; none for a file that stopped the step first
  std::vector<Notice> notices;      // the boxes it was told in, in order
  std::optional<FileProblem> file;  // the file that stopped it
  std::string written;              // Read, Backup: the file written
  std::string deviceText;           // on a failure: the device's own words (the host that refused)
  std::optional<OptionsState> options;  // Options: the block read, or the one written
};

class UnitRun;

class UnitListener {
 public:
  virtual ~UnitListener() = default;
  // The unit's port is open; its first step begins.
  virtual void OnOpened(const UnitRun&) {}
  // As each step ends (a failed port open is a step of its own), before the next begins.
  virtual void OnStep(const UnitRun& unit, const StepResult& result) = 0;
  // Once, after the last step, with the port closed; the run is deleted after it.
  virtual void OnUnitEnd(const UnitRun&) {}
};

class UnitRun {
 public:
  UnitRun(UnitPlan plan, UnitListener& listener, std::FILE* err);
  ~UnitRun();
  UnitRun(const UnitRun&) = delete;
  UnitRun& operator=(const UnitRun&) = delete;

  const UnitPlan& Plan() const { return plan_; }
  // The port as opened (the simulated unit's own where there is one).
  const std::string& PortName() const { return portName_; }
  bool Finished() const { return finished_; }
  // Ticks since the unit ended.
  int TicksSinceEnd() const { return ticksSinceEnd_; }
  // "backup 40%", "finishing", "done".
  std::string State() const;
  double Seconds() const;

  // Checks and reads the unit's files, opens its port and begins the first step. on_end is called
  // (once) as the unit ends, possibly from inside Start.
  void Start(std::function<void(UnitRun&)> onEnd);
  // The 10 ms tick: the session's time, the direct exchanges' time-outs, the quiet line.
  void Tick();
  // A stop signal: nothing more is sent, the running exchange ends as interrupted and the unit
  // ends after a short wait for the reply in flight.
  void Stop();

 private:
  struct Parts;
  struct Hearing;

  bool Prepare();
  bool Open();
  void NextStep();
  void Await(std::vector<Operation> ops, int limit);
  void OnOutcome(const Outcome& outcome);
  void TakePending();
  void Ended(Outcome outcome);
  void Report(StepResult result);
  void Drain(bool interrupted);
  void End();
  StepResult ResultOf(const StepPlan& step) const;

  UnitPlan plan_;
  UnitListener& listener_;
  std::FILE* err_;
  std::unique_ptr<Parts> parts_;  // device, session and inputs, while the unit runs
  std::function<void(UnitRun&)> onEnd_;
  std::string portName_;
  std::size_t stepIndex_ = 0;  // the step running, or the next
  bool opening_ = false;
  std::vector<Operation> awaiting_;
  int limit_ = 0;  // ticks a direct exchange may wait; 0: the queue times it
  int waited_ = 0;
  int pendingTicks_ = 0;
  int ticksSinceEnd_ = 0;
  int ticks_ = 0;
  bool draining_ = false;
  int drainStart_ = 0;
  int drainQuiet_ = 0;
  int drainLimit_ = 0;
  std::optional<OptionsState> writtenOptions_;
  bool stopping_ = false;
  bool started_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_{}, end_{};
};

// Runs units at most jobs at once (0: all) on one event loop until every unit has ended: next()
// gives the next unit's plan, nothing when there is none. A stop signal starts no more units and
// stops the running ones. onTick (may be empty) runs every 100 ms and once at the end, for
// progress. Needs a QCoreApplication.
void RunUnits(const std::function<std::optional<UnitPlan>()>& next, std::size_t jobs, UnitListener& listener,
              std::FILE* err, const std::function<void(const std::vector<const UnitRun*>&)>& onTick = {});

}  // namespace ccu::cli
