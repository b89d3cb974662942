// The simulated unit inside the tool, without a pseudo-terminal (which Windows does not have): a
// serial device that serves a SimUnit on the port named kPortName and passes every other name on
// to the system's device. Bytes take the time a 38400 8N1 line gives them, both ways: a request
// reaches the unit when its last byte would have, and the reply's bytes become readable one by
// one at the line's rate, so the tool sees a chunk reply arrive over 35 ms as from a real unit.
//
// No thread: time is read from the clock whenever the tool polls, and replies under way say so
// (BytesUnderWay) so that the tool keeps polling; the system's device reports its own bytes.
// Used on the tool's thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "link/serial_device.h"
#include "sim/sim_unit.h"

namespace ccu::sim {

class LineDevice final : public SerialDevice {
 public:
  using Clock = std::chrono::steady_clock;
  // The port box entry of the simulated unit.
  static constexpr const char* kPortName = "SIM";
  // Bytes the driver queue holds; later ones are lost until the tool reads (as QtSerialDevice).
  static constexpr std::size_t kInputQueueSize = kDeviceInputQueueBytes;

  // system serves every other port name. clock is for tests; the steady clock otherwise.
  explicit LineDevice(SerialDevice& system, SimUnit unit = {}, std::function<Clock::time_point()> clock = {});
  ~LineDevice() override;
  LineDevice(const LineDevice&) = delete;
  LineDevice& operator=(const LineDevice&) = delete;

  bool Open(const std::string& name) override;
  // The simulated unit always opens; another name's failure is the system device's.
  PortFailure LastFailure() const override { return systemOpen_ ? system_.LastFailure() : systemError_; }
  void Close() override;
  long BytesWaiting() override;
  long Read(std::uint8_t* buf, long n) override;
  void Write(const std::uint8_t* data, long n) override;
  void DiscardInput() override;
  bool BytesUnderWay() const override;

  // The unit with its memory, options, codes and request log.
  const SimUnit& Unit() const { return unit_; }
  SimUnit& Unit() { return unit_; }

 private:
  struct TimedByte {
    Clock::time_point at;  // when its stop bit is through
    std::uint8_t value;
  };
  Clock::time_point Now() const { return clock_ ? clock_() : Clock::now(); }
  void Deliver(Clock::time_point now);  // moves the bytes whose time has come into the input queue

  SerialDevice& system_;
  SimUnit unit_;
  std::function<Clock::time_point()> clock_;
  bool simOpen_ = false;
  bool systemOpen_ = false;
  PortFailure systemError_;
  Clock::time_point toUnitFree_{};    // when the tool's last byte has reached the unit
  Clock::time_point toToolFree_{};    // when the unit's last byte has reached the tool
  std::deque<TimedByte> onTheLine_;   // reply bytes still under way, in order
  std::deque<std::uint8_t> input_;    // arrived, not yet read
};

}  // namespace ccu::sim
