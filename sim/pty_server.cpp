/*
 * Serves a simulated unit over a pseudo-terminal from one background thread. Start opens the pty
 * and an eventfd and launches Run, which polls both, feeds incoming bytes to the unit and sends
 * the replies through SendReply and WritePiece. The unit, the flags and the descriptors are shared
 * under mutex_, which Run releases before callbacks, sleeps and writes. Other threads ask for a
 * stop or a pull by setting a flag and writing to the eventfd, which cuts the thread's waits
 * short; changed_ tells them about closed ptys and new requests. While the thread runs, only it
 * closes the pty.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace ccu::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Takes errno as it stands, so it must directly follow the failed call.
[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Reading an eventfd sets its count to zero, and the next read fails as the descriptor does not
// block, which ends the loop. Left undrained, it would make every later poll return at once.
void Drain(int fd) {
  std::uint64_t count;
  while (read(fd, &count, sizeof count) > 0) {
  }
}

int MillisUntil(Clock::time_point deadline) {
  // Rounded up, so that a wait of 0.3 ms becomes 1 ms and does not end before the deadline. A
  // deadline already past gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

PtyServer::PtyServer(SimUnit unit, PtyServerOptions options) : unit_(std::move(unit)), options_(std::move(options)) {}

PtyServer::~PtyServer() { Stop(); }

void PtyServer::Start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) ThrowErrno("eventfd");
  // If no pty can be had, the eventfd is given back and the object is as before the call, so Start
  // may be tried again.
  try {
    OpenPty();
  } catch (...) {
    close(wake_);
    wake_ = -1;
    throw;
  }
  stop_ = false;
  started_ = true;
  thread_ = std::thread(&PtyServer::Run, this);
}

void PtyServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    stop_ = true;
    Wake();
  }
  // Joined without the lock, because Run needs mutex_ to see stop_ and would otherwise never end.
  thread_.join();
  std::lock_guard lock(mutex_);
  ClosePty();
  close(wake_);
  wake_ = -1;
  started_ = false;
  // Run looks at stop_ before pullAsked_, so a pull may be left undone. ClosePty has done its work
  // by now, and clearing the flag frees a PlugBack waiting on it.
  pullAsked_ = false;
  changed_.notify_all();
}

std::string PtyServer::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

void PtyServer::PullCable() {
  std::unique_lock lock(mutex_);
  if (master_ < 0) return;
  if (!started_) {
    ClosePty();
    return;
  }
  // The thread may be using the descriptor right now; it closes it itself.
  pullAsked_ = true;
  Wake();
  changed_.wait(lock, [this] { return master_ < 0; });
}

std::string PtyServer::PlugBack() {
  std::unique_lock lock(mutex_);
  // A pull may still be pending here. If a new pty were opened first, the thread would close it in
  // answer to the old request.
  changed_.wait(lock, [this] { return !pullAsked_; });
  if (master_ < 0) {
    OpenPty();
    unit_.DropPartial();
    // The thread may be waiting in poll without a master; the wake-up makes it start a new round
    // with the new descriptor.
    if (started_) Wake();
  }
  return slavePath_;
}

bool PtyServer::CablePlugged() const {
  std::lock_guard lock(mutex_);
  return master_ >= 0;
}

SimUnit PtyServer::Snapshot() const {
  std::lock_guard lock(mutex_);
  return unit_;
}

// f must not call back into the server, as mutex_ is not recursive. Memory changed here does not
// trigger onMemoryChanged, since Run compares generations only around Feed.
void PtyServer::Modify(const std::function<void(SimUnit&)>& f) {
  std::lock_guard lock(mutex_);
  f(unit_);
}

void PtyServer::SetFaults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  unit_.faults = faults;
}

bool PtyServer::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return unit_.RequestCount() >= n; });
}

void PtyServer::OpenPty() {
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B38400);
  cfsetospeed(&raw, B38400);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) ThrowErrno("openpty");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) {
    // Kept before the closes, which may overwrite errno.
    const int err = errno;
    close(master);
    close(slave);
    throw std::system_error(err, std::generic_category(), "ptsname_r");
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // With a non-blocking master a full queue shows up as EAGAIN in WritePiece, which can then limit
  // its wait, where a blocking write could hang the thread.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // The members are set last, so a throw above leaves them untouched.
  master_ = master;
  slaveKeep_ = slave;
  slavePath_ = name;
}

// May be called with the pty already closed. slavePath_ stays, so SlavePath() gives the old path
// until a new pty is opened.
void PtyServer::ClosePty() {
  if (master_ >= 0) close(master_);
  if (slaveKeep_ >= 0) close(slaveKeep_);
  master_ = -1;
  slaveKeep_ = -1;
  changed_.notify_all();
}

void PtyServer::Wake() {
  const std::uint64_t one = 1;
  // The result can be ignored: a write fails for a full counter only when the eventfd is readable
  // anyway, and so wakes the thread as well.
  [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
}

// Locks mutex_ itself, so it must not be called with the lock held.
bool PtyServer::Interrupted() {
  std::lock_guard lock(mutex_);
  return stop_ || pullAsked_;
}

// The flags are looked at before the clock, so a stop wins over a deadline already reached. A
// wake-up for another reason, such as PlugBack, is drained and the rest of the time is slept.
bool PtyServer::SleepUntil(Clock::time_point deadline) {
  while (true) {
    if (Interrupted()) return false;
    const auto now = Clock::now();
    if (now >= deadline) return true;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    const timespec ts{static_cast<time_t>(left.count() / 1'000'000'000),
                      static_cast<long>(left.count() % 1'000'000'000)};
    pollfd fd{wake_, POLLIN, 0};
    // ppoll takes nanoseconds; poll's whole milliseconds would be too coarse for paced writes
    // about 1 ms apart.
    if (ppoll(&fd, 1, &ts, nullptr) > 0) Drain(wake_);
  }
}

void PtyServer::Run() {
  std::vector<std::uint8_t> buffer(4096);
  Clock::time_point lastByte = Clock::now();
  while (true) {
    int master;
    int slave;
    bool partial;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      if (pullAsked_) {
        ClosePty();
        pullAsked_ = false;
      }
      // Copies are enough for use without the lock, because no other thread closes these
      // descriptors while this one runs.
      master = master_;
      slave = slaveKeep_;
      partial = unit_.HasPartial();
    }

    // With the cable out only a wake-up can come; a partial request gives the wait a deadline.
    pollfd fds[2] = {{wake_, POLLIN, 0}, {master, POLLIN, 0}};
    // If the last byte came 200 ms ago, 300 ms of the 500 are left. Without a partial request the
    // wait has no end of its own.
    const int timeout = (master >= 0 && partial) ? MillisUntil(lastByte + kPartialRequestTimeout) : -1;
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) continue;  // EINTR
    // Wake-ups go before data, so a stop or pull is acted on before the master is used again.
    if (fds[0].revents) {
      Drain(wake_);
      continue;
    }
    // Only a partial request sets a timeout, so running into it means the silence has lasted long
    // enough.
    if (ready == 0) {
      std::lock_guard lock(mutex_);
      unit_.DropPartial();
      continue;
    }
    const ssize_t n = (fds[1].revents & POLLIN) ? read(master, buffer.data(), buffer.size()) : 0;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      // Hang-up or error on a master whose slave we hold ourselves: should not happen, but must
      // not spin either.
      SleepUntil(Clock::now() + std::chrono::milliseconds(50));
      continue;
    }
    lastByte = Clock::now();
    const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
    if (options_.trace) options_.trace('<', bytes);

    std::vector<std::vector<std::uint8_t>> replies;
    Faults faults;
    bool pull;
    std::optional<Memory> changedMemory;
    {
      std::lock_guard lock(mutex_);
      // A changed generation is the sign that Feed altered the memory; the copy lets the callback
      // run without the lock.
      const auto generation = unit_.MemoryGeneration();
      replies = unit_.Feed(bytes);
      faults = unit_.faults;
      pull = unit_.CablePullDue();
      if (unit_.MemoryGeneration() != generation) changedMemory = unit_.memory();
      // Comes before the replies are sent, so WaitForRequests may return while a reply is still on
      // its way.
      changed_.notify_all();
    }
    // Called before the replies go out, so the tool sees the answer to a write only after the
    // callback has finished.
    if (changedMemory && options_.onMemoryChanged) options_.onMemoryChanged(*changedMemory);
    for (const auto& reply : replies) {
      if (Interrupted()) break;
      SendReply(master, reply, faults);
    }
    if (pull) {
      WaitUntilRead(slave);
      std::lock_guard lock(mutex_);
      // The lock was free during the wait, so only the pty served in this round is closed.
      if (master_ == master) ClosePty();
    }
  }
}

void PtyServer::WaitUntilRead(int slave) {
  // A hang-up throws away what the tool has not read yet; the replies sent before the cable is
  // pulled must reach it. Two empty looks a little apart, as the pty hands bytes on in the background.
  const auto deadline = Clock::now() + kDrainTimeout;
  int empty = 0;
  while (empty < 2 && Clock::now() < deadline) {
    int queued = 0;
    if (ioctl(slave, FIONREAD, &queued) != 0) return;
    // Bytes turning up in between start the count again: 0, 12, 0, 0 queued gives 1, 0, 1, 2.
    empty = queued == 0 ? empty + 1 : 0;
    if (!SleepUntil(Clock::now() + std::chrono::milliseconds(5))) return;
  }
}

void PtyServer::SendReply(int master, const std::vector<std::uint8_t>& reply, const Faults& faults) {
  if (options_.trace) options_.trace('>', reply);
  if (faults.replyDelayMs > 0 && !SleepUntil(Clock::now() + std::chrono::milliseconds(faults.replyDelayMs))) return;
  // At most one piece per byte, so no piece is empty.
  const std::size_t pieces = std::clamp<std::size_t>(faults.splitPieces, 1, reply.size());
  for (std::size_t p = 0; p < pieces; ++p) {
    if (p > 0 && faults.piecePauseMs > 0 &&
        !SleepUntil(Clock::now() + std::chrono::milliseconds(faults.piecePauseMs))) {
      return;
    }
    // Multiplying before dividing spreads the remainder: 135 bytes in 4 pieces are cut at 33, 67
    // and 101, giving 33, 34, 34 and 34 bytes.
    const std::size_t begin = reply.size() * p / pieces;
    const std::size_t end = reply.size() * (p + 1) / pieces;
    const std::span<const std::uint8_t> piece(reply.data() + begin, end - begin);
    if (!options_.pacing) {
      if (!WritePiece(master, piece)) return;
      continue;
    }
    // Each few bytes leave when the line would have delivered them; the deadline runs on from the
    // last one so that sleeping late does not slow the average rate.
    lineFree_ = std::max(lineFree_, Clock::now());
    for (std::size_t at = 0; at < piece.size(); at += kPacedWriteBytes) {
      const auto bit = piece.subspan(at, std::min(kPacedWriteBytes, piece.size() - at));
      // Four bytes take about 1.04 ms, so a reply of 135 bytes leaves in 34 writes over about 35
      // ms.
      lineFree_ += bit.size() * kByteTime;
      if (!SleepUntil(lineFree_) || !WritePiece(master, bit)) return;
    }
  }
}

// False means the rest of the reply is to be dropped. A write may take only a part, and the loop
// goes on with what is left.
bool PtyServer::WritePiece(int master, std::span<const std::uint8_t> piece) {
  while (!piece.empty()) {
    const ssize_t n = write(master, piece.data(), piece.size());
    if (n > 0) {
      piece = piece.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The tty queue is full: nobody reads the port. Wait a little, then let the reply go, as bytes
    // sent down a line nobody listens on are gone.
    pollfd fds[2] = {{wake_, POLLIN, 0}, {master, POLLOUT, 0}};
    if (poll(fds, 2, static_cast<int>(kStalledWriteTimeout.count())) <= 0) return false;
    if (fds[0].revents) {
      Drain(wake_);
      // A wake-up that is neither stop nor pull leads to another try at writing, with the full
      // stall time again.
      if (Interrupted()) return false;
    }
  }
  return true;
}

}  // namespace ccu::sim
