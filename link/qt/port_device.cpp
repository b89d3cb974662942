#include "link/qt/port_device.h"

#include "link/network_port.h"

namespace ccu {

PortDevice::PortDevice() {
  local_.SetBytesReady([this] { NotifyBytesReady(); });
  network_.SetBytesReady([this] { NotifyBytesReady(); });
}

bool PortDevice::Open(const std::string& name) {
  if (Opening()) return network_.Open(name);  // refused, and the open under way is left alone
  Close();
  active_ = IsNetworkPortName(name) ? static_cast<SerialDevice*>(&network_) : &local_;
  return active_->Open(name);
}

void PortDevice::Close() {
  if (active_) active_->Close();
}

long PortDevice::BytesWaiting() { return active_ ? active_->BytesWaiting() : -1; }

long PortDevice::Read(std::uint8_t* buf, long n) { return active_ ? active_->Read(buf, n) : -1; }

void PortDevice::Write(const std::uint8_t* data, long n) {
  if (active_) active_->Write(data, n);
}

void PortDevice::DiscardInput() {
  if (active_) active_->DiscardInput();
}

std::string PortDevice::FailureText() const { return active_ ? active_->FailureText() : std::string(); }

}  // namespace ccu
