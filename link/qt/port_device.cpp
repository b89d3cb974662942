/*
 * Forwards the serial device calls through active_ to the backend the last Open picked, local_ or
 * network_. Both report waiting bytes through this object's own callback, so the receiver is set
 * once for either. Close leaves active_ as it is, so LastFailure still asks the same backend
 * afterwards. With no backend picked, reads answer -1 and writes do nothing.
 */
#include "link/qt/port_device.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include "link/network_port.h"

namespace ccu {

namespace {

using MakeNetworkDevice = SerialDevice* (*)();

}  // namespace

PortDevice::PortDevice() { local_.SetBytesReady([this] { NotifyBytesReady(); }); }

PortDevice::~PortDevice() {
  Close();
  network_.reset();  // before the module's code could go; it stays loaded for the process's life
}

#ifdef CCU_NETWORK_LINKED_IN
extern "C" SerialDevice* ccu_make_network_device();
#endif

SerialDevice* PortDevice::Network() {
  if (network_) return network_.get();
#ifdef CCU_NETWORK_LINKED_IN
  network_.reset(ccu_make_network_device());
#else
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  QLibrary module(dir + "/" + kNetworkModule);
  // Loads the module too; null stands for a file that would not load as well as for a missing
  // symbol.
  const auto make = reinterpret_cast<MakeNetworkDevice>(module.resolve("ccu_make_network_device"));
  if (!make) {
    loadFailure_ = {PortFailureKind::Other, 0,
                    "network ports need " + std::string(kNetworkModule) + " beside the program: " +
                        module.errorString().toStdString(),
                    ""};
    return nullptr;
  }
  network_.reset(make());
#endif
  network_->SetBytesReady([this] { NotifyBytesReady(); });
  // Looked up at each call, so a stop callback set after the backend was made still counts.
  network_->SetStopRequested([this] { return StopRequested(); });
  return network_.get();
}

bool PortDevice::Open(const std::string& name) {
  if (Opening()) return network_->Open(name);  // refused, and the open under way is left alone
  // Before active_ changes, or the previous backend would stay open with nothing pointing to it.
  Close();
  active_ = IsNetworkPortName(name) ? Network() : &local_;
  if (!active_) loadFailure_.where = name;
  return active_ && active_->Open(name);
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

PortFailure PortDevice::LastFailure() const { return active_ ? active_->LastFailure() : loadFailure_; }

}  // namespace ccu
