#include "serial_port.h"

namespace ccu {

void SerialPort::OpenClose(const std::string& name) {
  Status = PortStatus::Done;
  if (!Closed) {
    Closed = true;
    device_.Close();
    return;
  }
  // The device applies 38400 8N1 itself and is closed again when that is refused.
  if (!device_.Open(name)) {
    Status = PortStatus::OpenFailed;
    return;
  }
  Closed = false;
  name_ = name;
  ++openCount_;
}

void SerialPort::Poll() {
  ReadCount = 0;
  if (Closed) return;

  const long waiting = device_.BytesWaiting();
  if (waiting <= 0) return;
  if (waiting >= static_cast<long>(kBufferSize)) {
    // The driver queue is full: what it holds is no longer a clean stream.
    device_.DiscardInput();
    return;
  }

  // A failed or empty read ends the poll at once rather than waiting for bytes that may never come.
  // The bytes already read are kept: they are genuine, in order, and already gone from the driver;
  // a frame cut short by the failure is dropped later by the receiver's quiet counter.
  long got = 0;
  while (got < waiting) {
    const long n = device_.Read(Buffer.data() + got, waiting - got);
    if (n <= 0) break;
    got += n;
  }
  ReadCount = static_cast<std::uint32_t>(got);
  if (observer_ && got > 0) observer_->OnReceived({Buffer.data(), ReadCount});
}

void SerialPort::Write(std::uint32_t length, const std::uint8_t* bytes) {
  if (Closed || length == 0) return;
  if (observer_) observer_->OnSent({bytes, length});
  device_.Write(bytes, static_cast<long>(length));
}

}  // namespace ccu
