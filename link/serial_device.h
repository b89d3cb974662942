// The thin device layer under SerialPort. The production backends are Qt SerialPort for a local
// port (on Windows the Win32 calls, link/win32/win32_serial_device.h) and Qt Network for a serial
// device server (link/qt/port_device.h picks one by the name);
// tests use a fake or a pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "link/port_failure.h"

namespace ccu {

// What every device keeps to. The driver queue: this many bytes waiting are what SerialPort
// discards (its own buffer's size); a device stops taking bytes there.
inline constexpr std::size_t kDeviceInputQueueBytes = 4096;
// A write returns after this long at most, also on a line held off by flow control or a server.
inline constexpr int kDeviceWriteTimeoutMs = 1000;

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the named device (exclusive, read and write) and sets it to 38400 baud, 8 data bits, no
  // parity, one stop bit, leaving every other line setting as found. Returns false when the device
  // cannot be opened or the settings are refused; the device is then closed.
  virtual bool Open(const std::string& name) = 0;
  // Why the last Open returned false, or why the open line was lost since (kind Dropped); kind None
  // after an Open that succeeded while the line holds. The one channel of a device's failures.
  virtual PortFailure LastFailure() const { return {}; }
  virtual void Close() = 0;

  // Number of bytes waiting in the input queue now. Never waits. Negative when the device failed.
  virtual long BytesWaiting() = 0;
  // Reads up to n bytes that are already waiting into buf; returns how many were read, 0 or negative
  // on failure. Never waits for bytes that have not arrived.
  virtual long Read(std::uint8_t* buf, long n) = 0;
  // Hands the bytes to the driver; the outcome is not reported.
  virtual void Write(const std::uint8_t* data, long n) = 0;
  // Drops everything waiting in the input queue.
  virtual void DiscardInput() = 0;

  // Called on the tool's thread when bytes may be waiting, so that they are handled as they come
  // and not only at the next tick. Never called from inside a call of this device: the callee may
  // poll at once. Harmless when it finds nothing. Empty: no calls.
  void SetBytesReady(std::function<void()> onBytesReady) { bytesReady_ = std::move(onBytesReady); }
  // Bytes on their way that no report will announce when they come (a simulated line with no
  // thread of its own, read only when polled): while there are, ticks keep polling.
  virtual bool BytesUnderWay() const { return false; }
  // While an Open waits for a far end and runs the event loop meanwhile (a network port): a timer
  // or a queued call may land in the middle, and a second Open then fails at once.
  virtual bool Opening() const { return false; }
  // Asked while an Open waits for a far end (a network port), between the slices of what comes
  // and every few milliseconds: true ends the wait at once and the open fails, as the user's stop
  // (Ctrl-C) asks. Empty: never.
  void SetStopRequested(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

 protected:
  void NotifyBytesReady() const {
    if (bytesReady_) bytesReady_();
  }
  bool StopRequested() const { return stopRequested_ && stopRequested_(); }

 private:
  std::function<void()> bytesReady_;
  std::function<bool()> stopRequested_;
};

}  // namespace ccu
