// The device the window and ccu-cli open: a name with a network prefix (rfc2217://, socket://)
// reaches a serial device server, any other name a local port as before. The network backend is a
// module beside the program (ccu_link_net), loaded the first time a network name is opened.
#pragma once

#include <memory>
#include <string>

#include "link/system_serial_device.h"
#include "link/serial_device.h"

namespace ccu {

class PortDevice final : public SerialDevice {
 public:
  // The network backend's file name without prefix and suffix (libccu_link_net.so, ccu_link_net.dll).
  static constexpr const char* kNetworkModule = "ccu_link_net";

  PortDevice();
  ~PortDevice() override;
  PortDevice(const PortDevice&) = delete;
  PortDevice& operator=(const PortDevice&) = delete;

  bool Open(const std::string& name) override;
  void Close() override;
  long BytesWaiting() override;
  long Read(std::uint8_t* buf, long n) override;
  void Write(const std::uint8_t* data, long n) override;
  void DiscardInput() override;
  // The active device's; a network backend that could not be loaded is one too (kind Other).
  PortFailure LastFailure() const override;
  bool Opening() const override { return network_ && network_->Opening(); }

 private:
  // The network backend, loaded on first use; nullptr (and loadFailure_ says why) when it cannot be.
  SerialDevice* Network();

  SystemSerialDevice local_;  // Win32 on Windows, Qt SerialPort elsewhere
  std::unique_ptr<SerialDevice> network_;
  PortFailure loadFailure_;
  SerialDevice* active_ = nullptr;
};

}  // namespace ccu
