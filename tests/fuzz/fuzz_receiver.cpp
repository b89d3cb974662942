// The 10 ms tick and the arrivals between ticks under random lines: byte streams cut into random
// polls, random tick boundaries, queue modes and time-outs, handlers that end the tick or not, and
// boxes that run ticks and arrivals of their own while they are open. The input is a script
// (receiver_script.h).
//
// Asserted on every dispatch: the frame is the receiver's buffer from its start byte 0x7E, as long
// as its length field announces (L + 3, at most the 1000-byte buffer), and it reached the handler
// its command and the queue's mode call for. After every tick: nothing was stored past the receive
// buffer (guard bytes around the receiver, Expected still matching the stored length bytes), the
// counters are in range, and a quiet line leaves the receiver ready. The whole run is replayed on a
// plain model of the receiver and the tick; both must dispatch the same frames and show the same
// boxes in the same order.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/frame_receiver.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "ops/tick.h"
#include "receiver_script.h"
#include "fuzz_check.h"

namespace ccu::fuzz {
namespace {

constexpr int kMaxBoxDepth = 3;
constexpr int kFinalQuietTicks = FrameReceiver::kQuietTicks + 10;
constexpr std::uint8_t kGuard = 0xA5;

// CCU_FUZZ_TRACE=1 prints the script as it runs, for reading a saved crash.
const bool kTrace = std::getenv("CCU_FUZZ_TRACE") != nullptr;
#define TRACE(...)                              \
  do {                                          \
    if (kTrace) std::fprintf(stderr, __VA_ARGS__); \
  } while (0)

enum Kind { kCodeAck, kOptionRead, kOptionWritten, kErased, kChunkRead, kChunkWritten, kTimeout };

// What both sides report, in order: each dispatched frame and each box.
struct Event {
  bool box = false;
  int kind = 0;
  std::int32_t mode = 0;
  std::vector<std::uint8_t> frame;
  bool operator==(const Event&) const = default;
};

struct Policy {
  std::uint8_t endsTick = 0;  // bit per Kind
  int nestedTicks = 0;
  std::size_t nestedBytes = 0;
  void Set(std::uint8_t mask, std::uint8_t nested) {
    endsTick = mask;
    nestedTicks = nested & 3;
    nestedBytes = nested >> 2;
  }
  bool Ends(int kind) const { return (endsTick >> kind) & 1; }
};

// The line between unit and tool, as the script builds it.
struct Line {
  std::vector<std::uint8_t> bytes;
  std::size_t delivered = 0;

  std::size_t Left() const { return bytes.size() - delivered; }
  std::vector<std::uint8_t> Take(std::size_t n) {
    n = std::min(n, Left());
    std::vector<std::uint8_t> out(bytes.begin() + static_cast<long>(delivered),
                                  bytes.begin() + static_cast<long>(delivered + n));
    delivered += n;
    return out;
  }
};

// One side of the comparison: the real link code or the model.
class Side {
 public:
  virtual ~Side() = default;
  virtual void Arrive(const std::vector<std::uint8_t>& bytes) = 0;
  virtual void Tick() = 0;
  // The device reported bytes between ticks: the tick's receiving half alone.
  virtual void Receive() = 0;
  virtual void SetQueue(std::int32_t mode, std::int32_t busy, std::int32_t timeout) = 0;
  std::vector<Event> events;
  Policy policy;
  Line* line = nullptr;
  int depth = 0;

 protected:
  // What a modal box does: the ticks of its event loop, with bytes arriving meanwhile, reported
  // as they come when the count of them is odd.
  void RunBox(int kind) {
    events.push_back({true, kind, 0, {}});
    if (depth >= kMaxBoxDepth) return;
    ++depth;
    for (int i = 0; i < policy.nestedTicks; ++i) {
      Arrive(line->Take(policy.nestedBytes));
      if (policy.nestedBytes % 2) Receive();
      Tick();
    }
    --depth;
  }
};

// ---- the real code -------------------------------------------------------------------------------

class LineDevice : public SerialDevice {
 public:
  std::deque<std::uint8_t> waiting;
  bool Open(const std::string&) override { return true; }
  void Close() override {}
  long BytesWaiting() override { return static_cast<long>(waiting.size()); }
  long Read(std::uint8_t* buf, long n) override {
    long got = 0;
    while (got < n && !waiting.empty()) {
      buf[got++] = waiting.front();
      waiting.pop_front();
    }
    return got;
  }
  void Write(const std::uint8_t*, long) override {}
  void DiscardInput() override { waiting.clear(); }
};

struct GuardedReceiver {
  std::array<std::uint8_t, 64> before;
  FrameReceiver receiver;
  std::array<std::uint8_t, 64> after;
};

class RealSide final : public Side, ReplyHandlers, Endings {
 public:
  RealSide() : port_(device_), queue_(port_) {
    guarded_.before.fill(kGuard);
    guarded_.after.fill(kGuard);
    port_.OpenClose("line");
    CHECK(!port_.Closed);
  }

  FrameReceiver& Receiver() { return guarded_.receiver; }

  void Arrive(const std::vector<std::uint8_t>& bytes) override {
    device_.waiting.insert(device_.waiting.end(), bytes.begin(), bytes.end());
  }
  void Tick() override {
    TRACE("%*stick: %zu waiting\n", depth * 2, "", device_.waiting.size());
    RunTick(port_, guarded_.receiver, queue_, *this, *this);
    const FrameReceiver& r = guarded_.receiver;
    TRACE("%*s  -> Fill %d HeaderDone %d Expected %d Quiet %d; Busy %d Mode %d ReplyTimeout %d\n", depth * 2, "", r.Fill,
          r.HeaderDone, r.Expected, r.Quiet, queue_.Busy, queue_.Mode, queue_.ReplyTimeout);
    CheckState();
  }
  void Receive() override {
    TRACE("%*sarrival: %zu waiting\n", depth * 2, "", device_.waiting.size());
    const std::int32_t quiet = guarded_.receiver.Quiet, timeout = queue_.ReplyTimeout, busy = queue_.Busy;
    const std::size_t boxes = events.size();
    ReceiveReplies(port_, guarded_.receiver, *this, *this);
    CheckState();
    // Only ticks count down; a byte sets the quiet count to full and a box may clear the queue.
    const bool boxShown = events.size() != boxes;
    if (!boxShown && guarded_.receiver.Quiet != FrameReceiver::kQuietTicks) CHECK(guarded_.receiver.Quiet == quiet);
    if (!boxShown && queue_.Busy == busy) CHECK(queue_.ReplyTimeout == timeout);
  }
  void SetQueue(std::int32_t mode, std::int32_t busy, std::int32_t timeout) override {
    queue_.Mode = mode;
    queue_.Busy = busy;
    queue_.ReplyTimeout = timeout;
  }

  void CheckState() const {
    const FrameReceiver& r = guarded_.receiver;
    for (std::uint8_t g : guarded_.before) CHECK(g == kGuard);
    for (std::uint8_t g : guarded_.after) CHECK(g == kGuard);
    CHECK(r.Fill >= 0 && r.Fill <= FrameReceiver::kBufferSize);
    CHECK(r.Quiet >= 0 && r.Quiet <= FrameReceiver::kQuietTicks);
    if (r.HeaderDone) {
      CHECK(r.Fill >= 3);
      CHECK(r.Expected == r.Buffer[1] + 256 * r.Buffer[2] + 3);
    } else {
      CHECK(r.Fill <= 2);
      if (r.Fill >= 1) CHECK(r.Buffer[0] == kReplyStart);
    }
    CHECK(port_.ReadCount < SerialPort::kBufferSize);
  }

 private:
  QueueMode Mode() const override { return static_cast<QueueMode>(queue_.Mode); }

  // The handler's kind rides in the outcome, so that its box can be told apart.
  static Outcome Ending(OutcomeKind outcomeKind, int kind) {
    Outcome outcome;
    outcome.kind = outcomeKind;
    outcome.codeSlot = kind;
    return outcome;
  }

  std::optional<Outcome> Handle(int kind, std::span<const std::uint8_t> frame) {
    const FrameReceiver& r = guarded_.receiver;
    // What every handler may rely on.
    CHECK(frame.data() == r.Buffer.data());
    CHECK(frame.size() >= 4);
    CHECK(frame.size() <= static_cast<std::size_t>(FrameReceiver::kBufferSize));
    CHECK(frame[0] == kReplyStart);
    CHECK(frame.size() == static_cast<std::size_t>(frame[1] + 256 * frame[2] + 3));
    CHECK(static_cast<std::int32_t>(frame.size()) == r.Expected);
    CHECK(r.Fill == r.Expected);
    events.push_back({false, kind, queue_.Mode, {frame.begin(), frame.end()}});
    TRACE("%*s  dispatch kind %d, %zu bytes, cmd %02X%s\n", depth * 2, "", kind, frame.size(), frame[3],
          policy.Ends(kind) ? ", ends the tick" : "");
    if (!policy.Ends(kind)) return std::nullopt;
    queue_.Clear();  // a handler that ends an operation clears the queue before its box
    return Ending(OutcomeKind::Done, kind);
  }

  std::optional<Outcome> OnCodeAck(std::span<const std::uint8_t> f) override {
    CHECK(f[3] >= 0x04 && f[3] <= 0x08 && Mode() == QueueMode::CodeTransfer);
    return Handle(kCodeAck, f);
  }
  std::optional<Outcome> OnOptionRead(std::span<const std::uint8_t> f) override {
    CHECK(f[3] == 0xE0);
    return Handle(kOptionRead, f);
  }
  std::optional<Outcome> OnOptionWritten(std::span<const std::uint8_t> f) override {
    CHECK(f[3] == 0xE1);
    return Handle(kOptionWritten, f);
  }
  std::optional<Outcome> OnErased(std::span<const std::uint8_t> f) override {
    CHECK(f[3] == 0xEE);
    return Handle(kErased, f);
  }
  std::optional<Outcome> OnChunkRead(std::span<const std::uint8_t> f) override {
    CHECK(f[3] == 0xFD && Mode() == QueueMode::MemoryRead);
    return Handle(kChunkRead, f);
  }
  std::optional<Outcome> OnChunkWritten(std::span<const std::uint8_t> f) override {
    CHECK(f[3] == 0xFB && Mode() == QueueMode::MemoryDownload);
    return Handle(kChunkWritten, f);
  }

  Outcome OnTimeout() override { return Ending(OutcomeKind::TimedOut, kTimeout); }

  bool Finish(const Outcome& outcome) override {
    const int kind = outcome.codeSlot;
    if (kind == kTimeout) CHECK(outcome.kind == OutcomeKind::TimedOut);
    CHECK(!queue_.Busy);  // every box comes after its operation was brought to rest
    RunBox(kind);
    return true;
  }

  LineDevice device_;
  SerialPort port_;
  SendQueue queue_;
  GuardedReceiver guarded_;
};

// ---- the model -----------------------------------------------------------------------------------

// The receiver and the tick as plainly as they can be said: a buffer that is never written past
// its end, a length taken from bytes 1 and 2, a frame complete when the count reaches it.
class ModelSide final : public Side {
 public:
  void Arrive(const std::vector<std::uint8_t>& bytes) override { waiting_.insert(waiting_.end(), bytes.begin(), bytes.end()); }

  void Tick() override {
    if (ReceiveHalf()) return;
    if (quiet_ > 0 && --quiet_ == 0) Reset();
    if (busy_ && timeout_ > 0 && --timeout_ == 0) {
      busy_ = mode_ = timeout_ = 0;
      RunBox(kTimeout);
    }
  }

  void Receive() override { ReceiveHalf(); }

  void SetQueue(std::int32_t mode, std::int32_t busy, std::int32_t timeout) override {
    mode_ = mode;
    busy_ = busy;
    timeout_ = timeout;
  }

  std::size_t fill() const { return buffer_.size(); }
  bool headerDone() const { return headerDone_; }
  long expected() const { return expected_; }
  int quiet() const { return quiet_; }

 private:
  // True when a box ended it.
  bool ReceiveHalf() {
    std::vector<std::uint8_t> poll;
    if (waiting_.size() < 4096) poll.assign(waiting_.begin(), waiting_.end());
    waiting_.clear();  // read, or discarded as a flooded driver queue
    for (std::uint8_t b : poll) {
      if (!Feed(b)) continue;
      const std::optional<int> ends = Dispatch();
      if (ends) {
        RunBox(*ends);
        Reset();
        return true;
      }
      Reset();
    }
    return false;
  }
  bool Feed(std::uint8_t b) {
    quiet_ = FrameReceiver::kQuietTicks;
    if (buffer_.size() == static_cast<std::size_t>(FrameReceiver::kBufferSize)) return false;
    if (buffer_.empty() && b != kReplyStart) return false;
    buffer_.push_back(b);
    if (!headerDone_) {
      if (buffer_.size() == 3) {
        expected_ = buffer_[1] + 256L * buffer_[2] + 3;
        headerDone_ = true;
      }
      return false;
    }
    return static_cast<long>(buffer_.size()) == expected_;
  }
  void Reset() {
    buffer_.clear();
    headerDone_ = false;
  }
  // The kind whose box ends the tick, or nothing.
  std::optional<int> Dispatch() {
    const std::uint8_t cmd = buffer_[3];
    int kind;
    if (cmd >= 0x04 && cmd <= 0x08 && mode_ == 0) {
      kind = kCodeAck;
    } else if (cmd == 0xE0) {
      kind = kOptionRead;
    } else if (cmd == 0xE1) {
      kind = kOptionWritten;
    } else if (cmd == 0xEE) {
      kind = kErased;
    } else if (cmd == 0xFD && mode_ == 1) {
      kind = kChunkRead;
    } else if (cmd == 0xFB && mode_ == 2) {
      kind = kChunkWritten;
    } else {
      return std::nullopt;
    }
    events.push_back({false, kind, mode_, buffer_});
    if (!policy.Ends(kind)) return std::nullopt;
    busy_ = mode_ = timeout_ = 0;
    return kind;
  }

  std::deque<std::uint8_t> waiting_;
  std::vector<std::uint8_t> buffer_;
  bool headerDone_ = false;
  long expected_ = 0;
  int quiet_ = 0;
  std::int32_t mode_ = 0, busy_ = 0, timeout_ = 0;
};

// ---- the script ----------------------------------------------------------------------------------

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Has(std::size_t n) const { return size_ - pos_ >= n; }
  std::uint8_t U8() { return data_[pos_++]; }
  std::uint16_t U16() {
    const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    n = std::min(n, size_ - pos_);
    const std::span<const std::uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// One operation of the script; false when the input ends inside it.
bool Step(Reader& in, Line& line, Side& side) {
  {
    const std::uint8_t op = in.U8() % 8;
    TRACE("op %d, line %zu bytes, %zu delivered\n", op, line.bytes.size(), line.delivered);
    switch (op) {
      case kRaw: {
        if (!in.Has(1)) return false;
        const auto b = in.Bytes(in.U8());
        line.bytes.insert(line.bytes.end(), b.begin(), b.end());
        break;
      }
      case kFrame: {
        if (!in.Has(5)) return false;
        const std::uint8_t cmd = in.U8();
        const std::uint32_t payload = in.U16() % (kMaxPayload + 1);
        const std::uint8_t first = in.U8();
        const std::uint8_t step = in.U8();
        const std::uint32_t length = payload + 1;
        line.bytes.push_back(kReplyStart);
        line.bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
        line.bytes.push_back(static_cast<std::uint8_t>(length >> 8));
        line.bytes.push_back(cmd);
        for (std::uint32_t i = 0; i < payload; ++i) line.bytes.push_back(static_cast<std::uint8_t>(first + i * step));
        break;
      }
      case kMutate: {
        if (!in.Has(4)) return false;
        const std::uint8_t kind = in.U8() % 3;
        const std::uint16_t pos = in.U16();
        const std::uint8_t value = in.U8();
        if (line.Left() == 0 && kind != 2) break;
        const std::size_t at = line.delivered + (line.Left() == 0 ? 0 : pos % line.Left());
        const auto it = line.bytes.begin() + static_cast<long>(at);
        if (kind == 0) {
          *it ^= value == 0 ? 0x01 : value;
        } else if (kind == 1) {
          line.bytes.erase(it);
        } else {
          line.bytes.insert(it, value);
        }
        break;
      }
      case kTruncate: {
        if (!in.Has(2)) return false;
        const std::size_t n = std::min<std::size_t>(in.U16(), line.Left());
        line.bytes.resize(line.bytes.size() - n);
        break;
      }
      case kPoll: {
        if (!in.Has(2)) return false;
        const std::uint16_t n = in.U16();
        side.Arrive(line.Take(n & 0x7FFF));
        if (n & 0x8000) {
          side.Receive();
        } else {
          side.Tick();
        }
        break;
      }
      case kQuiet: {
        if (!in.Has(1)) return false;
        for (int n = in.U8(); n > 0; --n) side.Tick();
        break;
      }
      case kMode: {
        if (!in.Has(1)) return false;
        const std::uint8_t v = in.U8();
        side.SetQueue(v % 4, (v >> 2) & 1, v >> 3);
        break;
      }
      case kPolicy: {
        if (!in.Has(2)) return false;
        const std::uint8_t mask = in.U8();
        side.policy.Set(mask, in.U8());
        break;
      }
    }
  }
  return true;
}

void Run(const std::uint8_t* data, std::size_t size, Side& side) {
  Line line;
  side.line = &line;
  Reader in(data, size);
  if (!in.Has(1)) return;
  side.policy.Set(in.U8(), 0);
  while (in.Has(1) && Step(in, line, side)) {
  }
  // The rest of the line in one poll, then silence: the receiver must be ready again.
  side.Arrive(line.Take(line.Left()));
  side.Tick();
  for (int i = 0; i < kFinalQuietTicks; ++i) side.Tick();
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu::fuzz;
  RealSide real;
  Run(data, size, real);
  const ccu::FrameReceiver& r = real.Receiver();
  CHECK(r.Fill == 0 && !r.HeaderDone);

  ModelSide model;
  Run(data, size, model);
  CHECK(real.events.size() == model.events.size());
  for (std::size_t i = 0; i < real.events.size(); ++i) CHECK(real.events[i] == model.events[i]);
  CHECK(model.fill() == 0 && !model.headerDone());
  CHECK(r.Quiet == model.quiet());
  return 0;
}
