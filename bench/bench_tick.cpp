// The cost of the 10 ms tick: the receiver and the dispatch fed full 4095-byte polls, in ns a byte,
// and the tick with nothing waiting, which runs 100 times a second while anything is pending and
// must not allocate; and an arrival that finds nothing left. Every operator new of this program is
// counted, and every malloc, calloc and realloc too, which is where Qt's own containers allocate.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "link/qt/qt_serial_device.h"
#include "ops/notices.h"
#include "ops/session.h"
#include "ops/tick.h"
#include "ops/traffic_log.h"
#include "sim/pty_server.h"
#include "tests/support/counting_handlers.h"

namespace {
std::atomic<long> news{0};
std::atomic<long> mallocs{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#error "the allocation counts need the C library's malloc; build the benchmarks without sanitizers"
#endif
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void* malloc(std::size_t size) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}

void* operator new(std::size_t size) {
  news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Out of line: inlined into a caller, the free() would look mismatched with its new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ccu::bench {
namespace {

constexpr std::size_t kPollBytes = 4095;  // the most one poll hands over (4096 waiting is discarded)

// Serves one prepared block per poll, as a driver that has exactly that waiting.
class BlockDevice final : public SerialDevice {
 public:
  std::vector<std::uint8_t> block;
  bool armed = false;

  bool Open(const std::string&) override { return open_ = true; }
  void Close() override { open_ = false; }
  long BytesWaiting() override {
    if (!open_) return -1;
    return armed ? static_cast<long>(block.size()) : 0;
  }
  long Read(std::uint8_t* buf, long n) override {
    if (!armed) return 0;
    const long got = std::min<long>(n, static_cast<long>(block.size()));
    std::memcpy(buf, block.data(), static_cast<std::size_t>(got));
    armed = false;
    return got;
  }
  void Write(const std::uint8_t*, long) override {}
  void DiscardInput() override { armed = false; }

 private:
  bool open_ = false;
};

class CountingSink final : public NoticeSink {
 public:
  long shown = 0;
  void Show(const Notice&) override { ++shown; }
};

class NoOptionsView final : public OptionsView {
 public:
  void ShowOptions(const OptionsState&) override {}
};

std::vector<std::uint8_t> Reply(std::uint8_t command, const std::vector<std::uint8_t>& payload) {
  const std::size_t l = payload.size() + 1;
  std::vector<std::uint8_t> f;
  f.reserve(payload.size() + 4);
  for (std::size_t b : {std::size_t{0x7E}, l & 0xFF, l >> 8, std::size_t{command}}) f.push_back(static_cast<std::uint8_t>(b));
  for (std::uint8_t b : payload) f.push_back(b);
  return f;
}

struct Lcg {
  std::uint32_t s = 12345;
  std::uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  std::uint8_t Noise() {  // anything but a start byte
    std::uint8_t b;
    do b = static_cast<std::uint8_t>(Next()); while (b == 0x7E);
    return b;
  }
};

enum class Mix { Mixed, NoiseOnly, ChunkReplies };

struct Poll {
  std::vector<std::uint8_t> bytes;
  long frames = 0;   // whole frames in it
  long handled = 0;  // of those, the ones an idle queue (mode 0) hands to a handler
};

// A poll of whole frames and noise, padded with noise to exactly 4095 bytes so that every poll
// starts clean. None of its frames ends the tick with a box in mode 0 (no 0x08, 0xE1 or 0xEE).
Poll MakePoll(Mix mix) {
  Lcg rng;
  Poll poll;
  std::vector<std::uint8_t>& out = poll.bytes;
  auto add = [&](const std::vector<std::uint8_t>& f) {
    if (out.size() + f.size() > kPollBytes) return false;
    out.insert(out.end(), f.begin(), f.end());
    ++poll.frames;
    if ((f[3] >= 0x04 && f[3] <= 0x07) || f[3] == 0xE0) ++poll.handled;
    return true;
  };
  while (out.size() < kPollBytes) {
    if (mix == Mix::NoiseOnly) {
      out.push_back(rng.Noise());
      continue;
    }
    const std::uint32_t pick = mix == Mix::ChunkReplies ? 0 : rng.Next() % 6;
    bool added = true;
    switch (pick) {
      case 0: {  // 0xFD chunk reply, 135 bytes
        std::vector<std::uint8_t> p{static_cast<std::uint8_t>(rng.Next() % 64), 0};
        unsigned sum = 0;
        for (int k = 0; k < 128; ++k) {
          p.push_back(static_cast<std::uint8_t>(rng.Next()));
          sum += p.back();
        }
        p.push_back(static_cast<std::uint8_t>(sum));
        added = add(Reply(0xFD, p));
        break;
      }
      case 1:
        added = add(Reply(0xFB, {static_cast<std::uint8_t>(rng.Next() % 64), 0, 0}));
        break;
      case 2: {  // 0xE0 option block
        std::vector<std::uint8_t> p{5};
        for (int k = 0; k < 14; ++k) p.push_back(static_cast<std::uint8_t>(rng.Next() & 1));
        added = add(Reply(0xE0, p));
        break;
      }
      case 3:
        added = add(Reply(static_cast<std::uint8_t>(0x04 + rng.Next() % 4), {0}));
        break;
      case 4:
        added = add(Reply(0x10, {0}));  // a command nobody handles
        break;
      default:
        for (std::uint32_t n = 1 + rng.Next() % 16; n > 0 && out.size() < kPollBytes; --n) out.push_back(rng.Noise());
        break;
    }
    if (!added) {
      while (out.size() < kPollBytes) out.push_back(rng.Noise());
    }
  }
  return poll;
}

long FramesCompleted(const std::vector<std::uint8_t>& bytes) {
  FrameReceiver r;
  long n = 0;
  for (std::uint8_t b : bytes) {
    if (r.Feed(b)) {
      ++n;
      r.Reset();
    }
  }
  return n;
}

struct Counts {
  long news, mallocs;
};
Counts Now() { return {news.load(), mallocs.load()}; }

void SetAllocationCounters(benchmark::State& state, const Counts& before) {
  const Counts after = Now();
  state.counters["new_per_tick"] =
      benchmark::Counter(static_cast<double>(after.news - before.news), benchmark::Counter::kAvgIterations);
  state.counters["malloc_per_tick"] =
      benchmark::Counter(static_cast<double>(after.mallocs - before.mallocs), benchmark::Counter::kAvgIterations);
}

// One tick's objects, wired as the tool wires them.
struct Rig {
  BlockDevice device;
  CountingSink sink;
  NoticeEndings endings{sink, NoticeLanguage::Chinese};
  NoOptionsView view;
  test::CountingHandlers counting;
  Session session{device, ConfigIni("/nonexistent-dir/Config.ini"), &sink};
  SerialPort& port{session.Port()};
  FrameReceiver& receiver{session.Receiver()};
  SendQueue& queue{session.Queue()};
  Controller& controller{session.Ops()};
  Rig() { session.SetOptionsView(&view); }
};

template <bool kRealController>
void TickFullPoll(benchmark::State& state, Mix mix) {
  Rig rig;
  const Poll poll = MakePoll(mix);
  rig.device.block = poll.bytes;
  rig.port.OpenClose("bench");
  ReplyHandlers& handlers = kRealController ? static_cast<ReplyHandlers&>(rig.controller) : rig.counting;

  // Every frame of the poll must really be dispatched, and no box may cut the poll short.
  rig.device.armed = true;
  RunTick(rig.port, rig.receiver, rig.queue, rig.counting, rig.endings);
  if (FramesCompleted(poll.bytes) != poll.frames || rig.counting.frames != poll.handled || rig.sink.shown != 0 ||
      rig.port.ReadCount != kPollBytes) {
    state.SkipWithError("the poll was not dispatched as built");
    return;
  }

  const Counts before = Now();
  for (auto _ : state) {
    rig.device.armed = true;
    RunTick(rig.port, rig.receiver, rig.queue, handlers, rig.endings);
  }
  SetAllocationCounters(state, before);
  if (rig.sink.shown != 0) state.SkipWithError("a handler ended the tick");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPollBytes));
  state.counters["bytes_per_tick"] = static_cast<double>(kPollBytes);
  state.counters["frames_per_tick"] = static_cast<double>(poll.frames);
  state.counters["handled_per_tick"] = static_cast<double>(poll.handled);
}

// The same polls with the traffic monitor open: every byte framed a second time into its rows. The
// ring is filled first, so what is measured is the steady state of a monitor left open.
void TickFullPollMonitorOpen(benchmark::State& state, Mix mix) {
  Rig rig;
  TrafficLog log([] { return std::int64_t{0}; });
  const Poll poll = MakePoll(mix);
  rig.device.block = poll.bytes;
  rig.port.OpenClose("bench");
  rig.session.AddObserver(&log);
  while (log.Added() < 2 * TrafficLog::kMaxRows) {
    rig.device.armed = true;
    rig.session.Tick();
  }
  const Counts before = Now();
  for (auto _ : state) {
    rig.device.armed = true;
    rig.session.Tick();
  }
  SetAllocationCounters(state, before);
  if (rig.sink.shown != 0) state.SkipWithError("a handler ended the tick");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPollBytes));
  state.counters["bytes_per_tick"] = static_cast<double>(kPollBytes);
  state.counters["frames_per_tick"] = static_cast<double>(poll.frames);
  state.counters["handled_per_tick"] = static_cast<double>(poll.handled);
}

void IdleTickMonitorOpen(benchmark::State& state) {
  Rig rig;
  TrafficLog log([] { return std::int64_t{0}; });
  rig.port.OpenClose("bench");
  rig.session.AddObserver(&log);
  const Counts before = Now();
  for (auto _ : state) rig.session.Tick();
  SetAllocationCounters(state, before);
}

void IdleTick(benchmark::State& state, bool open) {
  Rig rig;
  if (open) rig.port.OpenClose("bench");
  const Counts before = Now();
  for (auto _ : state) rig.session.Tick();
  SetAllocationCounters(state, before);
}

// The production device over a pseudo-terminal with nothing waiting: what the tool's idle tick
// costs below SerialPort (poll of the descriptor, QSerialPort's buffer).
void IdleTickQtDevice(benchmark::State& state) {
  sim::PtyServer server;
  server.Start();
  QtSerialDevice device;
  CountingSink sink;
  Session session{device, ConfigIni("/nonexistent-dir/Config.ini"), &sink};
  if (!session.PortButton(server.SlavePath())) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  const Counts before = Now();
  for (auto _ : state) session.Tick();
  SetAllocationCounters(state, before);
  device.Close();
  server.Stop();
}

// The same device with a report that finds nothing left, as when a tick's poll took the bytes
// that raised it: what a needless arrival costs below SerialPort. Arrivals run only the tick's
// receiving half, so this is also the floor of every arrival.
void EmptyArrivalQtDevice(benchmark::State& state) {
  sim::PtyServer server;
  server.Start();
  QtSerialDevice device;
  CountingSink sink;
  Session session{device, ConfigIni("/nonexistent-dir/Config.ini"), &sink};
  if (!session.PortButton(server.SlavePath())) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  const Counts before = Now();
  for (auto _ : state) session.BytesArrived();
  SetAllocationCounters(state, before);
  device.Close();
  server.Stop();
}

struct Figure {
  double ns = 0;
  std::map<std::string, double> counters;
  std::string error;
};

// Keeps the medians of the repetitions and prints the usual console table on stderr.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Figure> medians;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        medians[run.run_name.function_name].error = run.error_message;
        continue;
      }
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      Figure& f = medians[run.run_name.function_name];
      f.ns = run.GetAdjustedRealTime();  // the unit is ns, set below
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string FormatCount(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

void Register(const std::string& name, void (*fn)(benchmark::State&, Mix), Mix mix, int reps) {
  benchmark::RegisterBenchmark(name.c_str(), fn, mix)
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.2)
      ->Repetitions(reps)
      ->ReportAggregatesOnly(true);
}

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  QCoreApplication app(argc, argv);
  const int reps = RunsFromEnv(7);

  Register("tick/mixed_poll/dispatch_only", TickFullPoll<false>, Mix::Mixed, reps);
  Register("tick/mixed_poll/controller", TickFullPoll<true>, Mix::Mixed, reps);
  Register("tick/noise_poll/controller", TickFullPoll<true>, Mix::NoiseOnly, reps);
  Register("tick/chunk_replies_poll/controller", TickFullPoll<true>, Mix::ChunkReplies, reps);
  Register("tick/mixed_poll/controller_monitor_open", TickFullPollMonitorOpen, Mix::Mixed, reps);
  Register("tick/chunk_replies_poll/controller_monitor_open", TickFullPollMonitorOpen, Mix::ChunkReplies, reps);
  for (const auto& [name, open] : {std::pair{"tick/idle/port_closed", false}, std::pair{"tick/idle/port_open", true}}) {
    benchmark::RegisterBenchmark(name, IdleTick, open)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.2)
        ->Repetitions(reps)
        ->ReportAggregatesOnly(true);
  }
  benchmark::RegisterBenchmark("tick/idle/port_open_monitor_open", IdleTickMonitorOpen)
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.2)
      ->Repetitions(reps)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("tick/idle/qt_device_on_pty", IdleTickQtDevice)
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.2)
      ->Repetitions(reps)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("tick/arrival/nothing_left_on_pty", EmptyArrivalQtDevice)
      ->Unit(benchmark::kNanosecond)
      ->MinTime(0.2)
      ->Repetitions(reps)
      ->ReportAggregatesOnly(true);

  // Plain console output (it goes to stderr; stdout carries the RESULT lines).
  std::vector<char*> args(argv, argv + argc);
  static char noColor[] = "--benchmark_color=false";
  args.insert(args.begin() + 1, noColor);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  // The counters must see both kinds of allocation, or a zero would prove nothing.
  {
    const Counts before = Now();
    auto* p = new int(1);
    QString text = QString::number(*p) + QStringLiteral("x");
    delete p;
    const Counts after = Now();
    if (after.news == before.news || after.mallocs - before.mallocs < 2 || text.isEmpty()) {
      Failed("tick/allocation_counting", "the counting allocator does not see operator new and Qt's malloc");
      return 1;
    }
  }
  Collector collector;
  collector.SetOutputStream(&std::cerr);
  collector.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  constexpr double kTargetNsPerByte = 5.0;
  for (const auto& [name, f] : collector.medians) {
    if (!f.error.empty()) {
      Failed(name, f.error);
      continue;
    }
    const auto bytes = f.counters.find("bytes_per_tick");
    const double newCount = f.counters.count("new_per_tick") ? f.counters.at("new_per_tick") : -1;
    const double mallocCount = f.counters.count("malloc_per_tick") ? f.counters.at("malloc_per_tick") : -1;
    const std::string allocNote = "operator new " + FormatCount(newCount) + ", malloc (Qt's too) " + FormatCount(mallocCount);
    // An open monitor is allowed its cost: shown, not held to the targets of the tool's own tick.
    const bool monitorOpen = name.find("monitor_open") != std::string::npos;
    if (monitorOpen && bytes != f.counters.end() && bytes->second > 0) {
      Info(name + " [ns/byte]", f.ns / bytes->second, "ns", "median of " + std::to_string(reps) + "; a tick: " + allocNote);
    } else if (monitorOpen) {
      Info(name + " [ns/tick]", f.ns, "ns", "median of " + std::to_string(reps) + "; a tick: " + allocNote);
    } else if (bytes != f.counters.end() && bytes->second > 0) {
      const std::string note = "median of " + std::to_string(reps) + "; " +
                               std::to_string(static_cast<long>(f.counters.at("frames_per_tick"))) +
                               " frames a poll, " +
                               std::to_string(static_cast<long>(f.counters.at("handled_per_tick"))) +
                               " to handlers; a tick: " + allocNote;
      Report(name + " [ns/byte]", f.ns / bytes->second, "ns", kTargetNsPerByte, note);
    } else {
      Info(name + " [ns/tick]", f.ns, "ns", "median of " + std::to_string(reps));
      // Nothing waiting must mean nothing allocated: the bound is zero. malloc counts operator new too.
      Report(name + " [allocations/tick]", std::max(newCount, mallocCount), "allocs", 0.0, allocNote);
    }
  }
  return 0;
}
