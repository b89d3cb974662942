// A 38400 8N1 line in the direction the simulated unit does not pace: it sits between the tool and
// the unit's pseudo-terminal and hands each request on only when the line would have carried it, a
// few bytes at a time. Replies, already paced by the unit, are passed back at once. With it a
// 135-byte chunk write takes its 35 ms on the way out, as it does on the cable.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace ccu::bench {

class PacedLine {
 public:
  // unitPath: the device the unit serves (PtyServer::SlavePath()).
  explicit PacedLine(std::string unitPath);
  ~PacedLine();
  PacedLine(const PacedLine&) = delete;
  PacedLine& operator=(const PacedLine&) = delete;

  // Opens both ends and starts the thread. Throws std::system_error.
  void Start();
  void Stop();
  // The device the tool opens.
  std::string ToolPath() const { return toolPath_; }

 private:
  struct Piece {
    std::chrono::steady_clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };
  void Run();

  std::string unitPath_;
  std::string toolPath_;
  int unitFd_ = -1;
  int master_ = -1;     // our pty, the tool's side is its slave
  int slaveKeep_ = -1;  // held so the tool may close and reopen without a hang-up
  int wake_ = -1;
  std::thread thread_;
  std::deque<Piece> toUnit_;
  std::chrono::steady_clock::time_point lineFree_{};
};

}  // namespace ccu::bench
