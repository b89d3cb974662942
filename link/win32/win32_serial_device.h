// The serial device on Windows, straight over the Win32 serial calls on the tool's one thread.
// Nothing waits: reads take what the driver holds, the bytes waiting are asked for on every tick
// (ClearCommError), and no bytes-ready report is ever made, so a reply is picked up by the next
// tick (10 ms). That is how the unit's protocol is paced anyway, and it needs no waiting call,
// which Wine cannot serve on a pseudo-terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace ccu {

class Win32SerialDevice final : public SerialDevice {
 public:
  // Asked of the driver at open (SetupComm); a driver may keep a queue of its own size.
  static constexpr unsigned long kInputQueueSize = kDeviceInputQueueBytes;
  // A write returns after this long at most, even when the line is held off (hardware flow control).
  static constexpr unsigned long kWriteTimeoutMs = kDeviceWriteTimeoutMs;

  Win32SerialDevice() = default;
  ~Win32SerialDevice() override;
  Win32SerialDevice(const Win32SerialDevice&) = delete;
  Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

  // "COM3" or "\\.\COM3" (COM10 and above open only through the \\.\ form, which is always used).
  // Exclusive. 38400 8N1 in binary mode, no software flow control (the replies are binary and
  // hold 0x11 and 0x13), nothing dropped or replaced; hardware flow control and the modem lines
  // stay as the driver had them. Both queues are purged.
  bool Open(const std::string& name) override;
  PortFailure LastFailure() const override { return failure_; }
  void Close() override;
  // Negative, and the device closed, once the driver refuses the handle (a USB adapter pulled).
  long BytesWaiting() override;
  long Read(std::uint8_t* buf, long n) override;
  void Write(const std::uint8_t* data, long n) override;
  void DiscardInput() override;

  bool IsOpen() const { return handle_ != nullptr; }

 private:
  // The driver refused the open handle: closes and says so (kind Dropped).
  void Lost();

  void* handle_ = nullptr;  // HANDLE; nullptr while closed
  std::string name_;        // of the open port
  PortFailure failure_;
};

// The system's words for a Win32 error code, UTF-8, without the line end; empty when it has none.
std::string Win32ErrorText(unsigned long code);

// The path CreateFileW is given for a port name: "COM3" -> "\\.\COM3"; a name already in the device
// namespace (starting "\\") unchanged.
std::wstring Win32DevicePath(const std::string& name);

// The serial ports Windows lists under HARDWARE\DEVICEMAP\SERIALCOMM (the values' data: COM1, COM3),
// in no particular order.
std::vector<std::string> Win32SerialPorts();
// The same from any key (root: an HKEY), for tests that cannot write HKEY_LOCAL_MACHINE.
std::vector<std::string> SerialPortsInKey(void* root, const std::wstring& subKey);

}  // namespace ccu
