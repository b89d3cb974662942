// The simulated unit on a pseudo-terminal: the tool opens SlavePath() as its serial port, a thread
// of the server reads the requests from the master side, feeds them to a SimUnit and writes the
// replies back at the pace of a 38400 8N1 line.
//
// The server keeps a descriptor of the slave open itself, so the tool may close and reopen the port
// as often as it likes. Pulling the cable closes the master: the tool's reads and writes then fail
// until PlugBack() opens a fresh pseudo-terminal (its path may differ).
//
// All public calls are thread-safe. None may be called from inside the callbacks, which run on the
// server's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "sim/line_timing.h"
#include "sim/sim_unit.h"

namespace ccu::sim {

// A paced reply is written this many bytes at a time, as a UART hands them on.
inline constexpr std::size_t kPacedWriteBytes = 4;
// A reply nobody drains (the tty queue is full) is given up after this long.
inline constexpr std::chrono::milliseconds kStalledWriteTimeout{200};
// Before pulling the cable after the N-th request, the tool is given this long to read the replies.
inline constexpr std::chrono::milliseconds kDrainTimeout{1000};

struct PtyServerOptions {
  bool pacing = true;  // false: each reply piece is written at once
  // Called on the server's thread after a request changed the memory (stored chunk, erase).
  std::function<void(const Memory&)> onMemoryChanged;
  // Called on the server's thread with the bytes read ('<') and each reply as it starts out ('>').
  std::function<void(char direction, std::span<const std::uint8_t>)> trace;
};

class PtyServer {
 public:
  explicit PtyServer(SimUnit unit = {}, PtyServerOptions options = {});
  ~PtyServer();  // Stop()
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal and starts serving. Throws std::system_error when no pty can be had.
  void Start();
  // Ends the thread (at once, also in the middle of a delayed or paced reply) and closes the pty.
  void Stop();

  // The device the tool opens, e.g. /dev/pts/7; empty before Start().
  std::string SlavePath() const;

  // Closes the master side now, as if the cable had been pulled. The unit keeps its state.
  void PullCable();
  // Opens a new pseudo-terminal after a pulled cable and gives its path; a pending partial request
  // is forgotten. With the cable in, just gives the current path. Throws like Start().
  std::string PlugBack();
  bool CablePlugged() const;

  // A copy of the unit: memory, options, codes, link bytes, faults, request log.
  SimUnit Snapshot() const;
  // Runs f on the unit under the server's lock (set faults, preset memory, ...).
  void Modify(const std::function<void(SimUnit&)>& f);
  void SetFaults(const Faults& faults);
  // Waits until the unit has received at least n requests in all; false on time-out.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

 private:
  void Run();
  void OpenPty();        // mutex_ held
  void ClosePty();       // mutex_ held
  void Wake();
  // Waits until the deadline or a wake-up; false when woken for stop or a pulled cable.
  bool SleepUntil(std::chrono::steady_clock::time_point deadline);
  bool Interrupted();    // stop or pull asked for
  void SendReply(int master, const std::vector<std::uint8_t>& reply, const Faults& faults);
  bool WritePiece(int master, std::span<const std::uint8_t> piece);
  void WaitUntilRead(int slave);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  SimUnit unit_;
  PtyServerOptions options_;
  std::thread thread_;
  int master_ = -1;
  int slaveKeep_ = -1;  // our own slave descriptor: the master sees no hang-up when the tool closes
  int wake_ = -1;       // eventfd that interrupts the thread's waits
  std::string slavePath_;
  bool started_ = false;
  bool stop_ = false;
  bool pullAsked_ = false;
  std::chrono::steady_clock::time_point lineFree_{};  // when the last paced byte is on the wire
};

}  // namespace ccu::sim
