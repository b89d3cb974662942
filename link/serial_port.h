// The one serial port to the control unit. The line always runs at 38400 8N1; only the user opens
// and closes it (the port button).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link_observer.h"
#include "serial_device.h"

namespace ccu {

// Outcome of OpenClose; the values are those the port has always reported.
enum class PortStatus : std::uint8_t { OpenFailed = 2, Done = 3 };

class SerialPort {
 public:
  static constexpr std::size_t kBufferSize = kDeviceInputQueueBytes;  // this many waiting are dropped

  explicit SerialPort(SerialDevice& device) : device_(device) {}

  bool Closed = true;                    // while no device is open
  PortStatus Status = PortStatus::Done;  // outcome of the last OpenClose
  std::uint32_t ReadCount = 0;         // bytes the last Poll placed at the start of Buffer
  std::array<std::uint8_t, kBufferSize> Buffer{};

  // Opens the named device when none is open, else closes the open one. Read Status and Closed after.
  void OpenClose(const std::string& name);
  // Fetches the bytes waiting now into Buffer, never waiting for more. 4096 or more waiting are
  // discarded (ReadCount 0). A failed read ends the poll; the bytes read before it are kept.
  void Poll();
  // Sends the first length bytes; dropped silently while closed.
  void Write(std::uint32_t length, const std::uint8_t* bytes);

  // The name of the device open now, or of the last one open. Empty before the first open.
  const std::string& Name() const { return name_; }
  // How many opens have succeeded: a new count is a new line, perhaps to another unit.
  std::uint64_t OpenCount() const { return openCount_; }

  // The traffic monitor, while one is open: told of every byte polled and written. nullptr: none.
  void SetObserver(LinkObserver* observer) { observer_ = observer; }
  LinkObserver* Observer() const { return observer_; }

 private:
  SerialDevice& device_;
  LinkObserver* observer_ = nullptr;
  std::string name_;
  std::uint64_t openCount_ = 0;
};

}  // namespace ccu
