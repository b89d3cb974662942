/*
 * Carries serial traffic between a pseudo-terminal that the tool opens and the simulated unit's
 * port, on one thread that waits in ppoll. Bytes read at either end go through Queue into that
 * direction's list of timed pieces, and Flush writes them at the other end once due. With
 * replyPieces set, replies first gather in pending_, Extract cuts them into frames for the plan to
 * reshape, and Look holds back the next piece until the slave's input has drained or the wait runs
 * out. Once the thread runs, only the plan, under mutex_, and the atomic frame count are shared
 * with callers.
 */
#include "tests/support/faulty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "sim/pty_server.h"

namespace ccu::test {
namespace {

constexpr std::chrono::microseconds kLookGap{500};
// The unit's cable is out: its end reports a hang-up on every poll, so it is left alone this long.
constexpr std::chrono::milliseconds kUnitOutPause{5};

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

FaultyLine::FaultyLine(const std::string& unitPath, FaultyLineOptions options) : options_(options) {
  // Raw settings serve both ends: a cooked terminal would echo replies back to the master,
  // translate bytes and hold input until a line end.
  termios raw{};
  ::cfmakeraw(&raw);
  ::cfsetispeed(&raw, B38400);
  ::cfsetospeed(&raw, B38400);
  // Non-blocking, as the master is too: one thread serves both directions, so a blocked write at
  // one end would stall the other.
  unit_ = ::open(unitPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (unit_ < 0) ThrowErrno(("open the unit's port " + unitPath).c_str());
  ::tcsetattr(unit_, TCSANOW, &raw);
  char name[256] = {};
  // The slave is held so that the tool may close and reopen without a hang-up.
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    // Kept before close, which may overwrite errno.
    const int e = errno;
    ::close(unit_);
    throw std::system_error(e, std::generic_category(), "openpty");
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  path_ = name;
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) {
    const int e = errno;
    for (int fd : {unit_, master_, slave_}) ::close(fd);
    throw std::system_error(e, std::generic_category(), "eventfd");
  }
  toUnit_.fd = unit_;
  toUnit_.paced = options_.paceRequests;
  toTool_.fd = master_;
  toTool_.paced = options_.paceReplies;
  // Started last, because Run uses the descriptors and both directions without a lock.
  thread_ = std::thread([this] { Run(); });
}

// The write makes wake_ readable, which ends Run. Joining comes before closing, so the thread
// never polls a closed descriptor; pieces still queued are dropped.
FaultyLine::~FaultyLine() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  thread_.join();
  for (int fd : {unit_, master_, slave_, wake_}) ::close(fd);
}

void FaultyLine::SetPlan(Plan plan) {
  std::lock_guard lock(mutex_);
  plan_ = std::move(plan);
}

void FaultyLine::Run() {
  std::uint8_t buf[4096];
  while (true) {
    auto now = Clock::now();
    auto until = Clock::time_point::max();
    for (const Direction* d : {&toUnit_, &toTool_}) {
      if (d->queue.empty()) continue;
      until = std::min(until, d->stuckSince == Clock::time_point{} ? d->queue.front().due : d->stuckSince + kDrainWait);
    }
    if (draining_) until = std::min(until, nextLook_);
    if (options_.replyPieces && !pending_.empty()) until = std::min(until, lastUnitByte_ + kPartialFrameWait);
    const bool unitOut = now < unitQuietUntil_;
    if (unitOut) until = std::min(until, unitQuietUntil_);

    timespec ts{};
    const timespec* timeout = nullptr;
    if (until != Clock::time_point::max()) {
      // A time already past becomes a zero wait, since ppoll rejects a negative one and Run would
      // then end. A wait of 2000 ms splits into 2 s and 0 ns.
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(Clock::duration::zero(), until - now)).count();
      ts = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
      timeout = &ts;
    }
    // A piece that found no room waits for room rather than for its time.
    const auto events = [](const Direction& d, short in) {
      return static_cast<short>(in | (d.stuckSince != Clock::time_point{} ? POLLOUT : 0));
    };
    pollfd fds[3] = {{wake_, POLLIN, 0},
                     {master_, events(toTool_, POLLIN), 0},
                     {unitOut ? -1 : unit_, events(toUnit_, POLLIN), 0}};
    if (::ppoll(fds, 3, timeout, nullptr) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;

    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) FromTool(buf, static_cast<std::size_t>(n));
    }
    if (fds[2].revents & POLLIN) {
      const ssize_t n = ::read(unit_, buf, sizeof buf);
      if (n > 0) FromUnit(buf, static_cast<std::size_t>(n));
    } else if (fds[2].revents & (POLLHUP | POLLERR)) {
      unitQuietUntil_ = Clock::now() + kUnitOutPause;
    }

    // Read afresh, because pieces queued just above are stamped later than the time taken before
    // the poll and would not yet count as due.
    now = Clock::now();
    if (options_.replyPieces && !pending_.empty() && now - lastUnitByte_ >= kPartialFrameWait) {
      Queue(toTool_, pending_.data(), pending_.size(), now);
      pending_.clear();
    }
    // Looking before flushing lets a piece released by this look go out in the same pass.
    if (draining_ && now >= nextLook_) Look(now);
    Flush(toUnit_, now);
    Flush(toTool_, now);
  }
}

void FaultyLine::FromTool(const std::uint8_t* data, std::size_t n) { Queue(toUnit_, data, n, Clock::now()); }

void FaultyLine::FromUnit(const std::uint8_t* data, std::size_t n) {
  const auto now = Clock::now();
  if (!options_.replyPieces) {
    Queue(toTool_, data, n, now);
    return;
  }
  pending_.insert(pending_.end(), data, data + n);
  lastUnitByte_ = now;
  Extract();
}

// Whole frames go through the plan; bytes in front of a start byte go on at once as they are.
void FaultyLine::Extract() {
  while (!pending_.empty()) {
    if (pending_[0] != 0x7E) {
      std::size_t n = 1;
      while (n < pending_.size() && pending_[n] != 0x7E) ++n;
      Queue(toTool_, pending_.data(), n, Clock::now());
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
      continue;
    }
    if (pending_.size() < 3) return;
    // The length is low byte first and leaves out the three header bytes: 7E 05 00 makes 5 + 3 = 8
    // bytes. A length that is too large simply waits until Run hands the bytes on after
    // kPartialFrameWait, past the plan and uncounted.
    const std::size_t total = pending_[1] + 256u * pending_[2] + 3;
    if (pending_.size() < total) return;
    const Bytes frame(pending_.begin(), pending_.begin() + static_cast<long>(total));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(total));
    Plan plan;
    {
      // Copied so that the plan runs outside the lock, on the line's thread, and may itself call
      // SetPlan.
      std::lock_guard lock(mutex_);
      plan = plan_;
    }
    const std::size_t index = frames_++;
    for (const Bytes& piece : plan ? plan(index, frame) : std::vector<Bytes>{frame}) {
      if (!piece.empty()) Queue(toTool_, piece.data(), piece.size(), Clock::now());
    }
  }
}

void FaultyLine::Queue(Direction& d, const std::uint8_t* data, std::size_t n, Clock::time_point now) {
  if (!d.paced) {
    d.queue.push_back({now, Bytes(data, data + n)});
    return;
  }
  // Each few bytes go on when the line would have delivered them; the schedule runs on from the
  // last byte still on the wire.
  auto at = std::max(d.lineFree, now);
  for (std::size_t i = 0; i < n; i += sim::kPacedWriteBytes) {
    const std::size_t len = std::min(sim::kPacedWriteBytes, n - i);
    at += len * sim::kByteTime;
    // Only the final slice is marked last, so the wait for the tool follows the whole piece and
    // not each slice.
    d.queue.push_back({at, Bytes(data + i, data + i + len), i + len == n});
  }
  d.lineFree = at;
}

void FaultyLine::Flush(Direction& d, Clock::time_point now) {
  const bool pieceByPiece = &d == &toTool_ && options_.replyPieces;
  while (!d.queue.empty() && d.queue.front().due <= now && !(pieceByPiece && draining_)) {
    Piece& piece = d.queue.front();
    const ssize_t w = ::write(d.fd, piece.bytes.data() + d.written, piece.bytes.size() - d.written);
    if (w > 0) {
      d.written += static_cast<std::size_t>(w);
      d.stuckSince = {};
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR) && d.stuckSince == Clock::time_point{}) {
      d.stuckSince = now;
      return;
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR) && now - d.stuckSince < kDrainWait) {
      return;
    } else {
      d.written = piece.bytes.size();  // nobody takes them: lost, as on a cable
      d.stuckSince = {};
    }
    // Partly written: if 6 of 10 bytes went, written stays 6, the other 4 follow when there is
    // room, and the kDrainWait limit starts anew after this progress.
    if (d.written < piece.bytes.size()) {
      d.stuckSince = now;
      return;
    }
    // Copied first, as pop_front destroys the piece that the reference names.
    const bool last = piece.last;
    d.queue.pop_front();
    d.written = 0;
    if (pieceByPiece && last) {
      draining_ = true;
      emptyLooks_ = 0;
      nextLook_ = now;
      drainDeadline_ = now + kDrainWait;
      Look(now);
    }
  }
}

void FaultyLine::Look(Clock::time_point now) {
  int queued = 0;
  // With the input empty throughout, looks at 0, 500 and 1000 microseconds make the count 1, then
  // 2, then release the next piece. Bytes found in between set the count back to 0, and the
  // deadline or a failed ioctl releases regardless.
  if (emptyLooks_ >= 2 || now >= drainDeadline_ || ::ioctl(slave_, FIONREAD, &queued) != 0) {
    draining_ = false;
    return;
  }
  emptyLooks_ = queued == 0 ? emptyLooks_ + 1 : 0;
  nextLook_ = now + kLookGap;
}

}  // namespace ccu::test
