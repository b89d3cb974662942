// A stand-in for the cable between the tool and the simulated unit: a pseudo-terminal of its own
// whose slave the tool opens, in front of the unit's. One thread carries both directions.
//
// Requests go to the unit at once, or, paced, only when a 38400 8N1 line would have delivered
// them, a few bytes at a time (the unit paces its replies itself, not what it is sent). Replies go
// on one frame at a time in the pieces a plan makes of it (split, shortened, bits flipped, joined
// with another frame, noise added); each piece is written only once the tool has read everything
// before it, so it reaches the tool in a poll of its own. Without replyPieces they are handed on
// as they come.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ccu::test {

struct FaultyLineOptions {
  // Bytes take their wire time, as on the cable. The unit paces its replies itself.
  bool paceRequests = false;
  bool paceReplies = false;
  // Replies go frame by frame through the plan (none set: each frame whole), each piece once the
  // tool has read the one before. Off: reply bytes are handed on as they come and no plan applies.
  bool replyPieces = true;
};

class FaultyLine {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // The pieces for the index-th reply frame (counted from 0 over the line's life). None: the frame
  // is held back (the plan may hand it on later, joined with another one).
  using Plan = std::function<std::vector<Bytes>(std::size_t index, const Bytes& frame)>;

  // A reply whose rest does not come within this is handed on as it is.
  static constexpr std::chrono::milliseconds kPartialFrameWait{100};
  // A piece the tool does not read within this is given up waiting for; bytes nobody takes within
  // it are lost, as on a cable.
  static constexpr std::chrono::milliseconds kDrainWait{2000};

  // unitPath: the device the unit serves. Opens both ends and starts the thread; throws
  // std::system_error.
  explicit FaultyLine(const std::string& unitPath, FaultyLineOptions options = {});
  ~FaultyLine();
  FaultyLine(const FaultyLine&) = delete;
  FaultyLine& operator=(const FaultyLine&) = delete;

  // The device the tool opens.
  const std::string& Path() const { return path_; }
  void SetPlan(Plan plan);
  std::size_t FramesSeen() const { return frames_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Piece {
    Clock::time_point due;
    Bytes bytes;
    bool last = true;  // of what the plan made: the tool reads it before the next one goes
  };
  // Bytes on their way to one end, in order, each piece not before its time.
  struct Direction {
    int fd = -1;
    bool paced = false;
    std::deque<Piece> queue;
    std::size_t written = 0;  // of the front piece
    Clock::time_point lineFree{};
    Clock::time_point stuckSince{};  // the front piece could not be written in full from then
  };

  void Run();
  void FromTool(const std::uint8_t* data, std::size_t n);
  void FromUnit(const std::uint8_t* data, std::size_t n);
  void Extract();
  void Queue(Direction& d, const std::uint8_t* data, std::size_t n, Clock::time_point now);
  // Writes what is due and may go.
  void Flush(Direction& d, Clock::time_point now);
  // Whether the tool has read everything handed to it: two empty looks a little apart, as the pty
  // carries bytes on in the background.
  void Look(Clock::time_point now);

  FaultyLineOptions options_;
  int unit_ = -1, master_ = -1, slave_ = -1, wake_ = -1;
  std::string path_;
  std::thread thread_;
  std::mutex mutex_;
  Plan plan_;
  Bytes pending_;  // reply bytes not yet a whole frame
  Clock::time_point lastUnitByte_{};
  Direction toUnit_, toTool_;
  // Piece by piece: the piece last written is being read; the next one waits for that.
  bool draining_ = false;
  int emptyLooks_ = 0;
  Clock::time_point drainDeadline_{}, nextLook_{};
  Clock::time_point unitQuietUntil_{};  // the unit's cable is out: not looked at until then
  std::atomic<std::size_t> frames_{0};
};

}  // namespace ccu::test
