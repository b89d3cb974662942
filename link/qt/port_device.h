// The device the window and ccu-cli open: a name with a network prefix (rfc2217://, socket://)
// reaches a serial device server, any other name a local port as before.
#pragma once

#include <string>

#include "link/qt/network_serial_device.h"
#include "link/qt/qt_serial_device.h"
#include "link/serial_device.h"

namespace ccu {

class PortDevice final : public SerialDevice {
 public:
  PortDevice();
  PortDevice(const PortDevice&) = delete;
  PortDevice& operator=(const PortDevice&) = delete;

  bool Open(const std::string& name) override;
  void Close() override;
  long BytesWaiting() override;
  long Read(std::uint8_t* buf, long n) override;
  void Write(const std::uint8_t* data, long n) override;
  void DiscardInput() override;
  std::string FailureText() const override;

  // While an open waits for a network server (the event loop runs meanwhile).
  bool Opening() const { return network_.Opening(); }

 private:
  QtSerialDevice local_;
  NetworkSerialDevice network_;
  SerialDevice* active_ = nullptr;
};

}  // namespace ccu
