// The production serial device: Qt SerialPort on the tool's one thread. Every call returns at once
// (a write waits at most kWriteTimeoutMs for the driver to take the bytes); none needs a running
// event loop, though the app has one. The bytes-ready notification comes from the event loop.
#pragma once

#include <QSerialPort>

#include <cstdint>
#include <string>

#include "link/serial_device.h"

namespace ccu {

class QtSerialDevice final : public SerialDevice {
 public:
  // QSerialPort's read buffer stops taking bytes at this size; that is the driver queue SerialPort
  // discards when it finds it full.
  static constexpr qint64 kInputQueueSize = static_cast<qint64>(kDeviceInputQueueBytes);
  static constexpr int kWriteTimeoutMs = kDeviceWriteTimeoutMs;

  QtSerialDevice();
  ~QtSerialDevice() override;
  QtSerialDevice(const QtSerialDevice&) = delete;
  QtSerialDevice& operator=(const QtSerialDevice&) = delete;

  // The name goes to QSerialPort as it is: "ttyUSB0" means /dev/ttyUSB0, a full path such as
  // /dev/pts/5 is used unchanged. Hardware flow control stays as the device had it.
  bool Open(const std::string& name) override;
  PortFailure LastFailure() const override { return failure_; }
  // Harmless when already closed, also after the far side vanished.
  void Close() override;
  long BytesWaiting() override;
  long Read(std::uint8_t* buf, long n) override;
  void Write(const std::uint8_t* data, long n) override;
  void DiscardInput() override;

  // False also once the device closed itself because the far side vanished (a USB adapter pulled,
  // the simulated unit gone); SerialPort still counts as open until the user closes it.
  bool IsOpen() const;

 private:
  short LineEvents() const;  // kLineReadable, kLineGone (qt_serial_device.cpp)
  bool FarSideGone() const;
  void CloseIfGone();
  // The far side vanished: closes and says so (kind Dropped).
  void Lost();

  QSerialPort port_;
  PortFailure failure_;
  bool closeQueued_ = false;
  bool bytesReadyQueued_ = false;
};

}  // namespace ccu
