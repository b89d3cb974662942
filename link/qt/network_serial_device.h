// A unit behind a serial device server, over Qt Network on the tool's one thread: rfc2217://HOST:PORT
// (Telnet with the COM-PORT option, the line set to 38400 8N1 by the tool) or socket://HOST:PORT
// (raw TCP, the server's port set up already). To SerialPort it is a serial line like any other: a
// refused or silent host fails the open, a dropped connection reads as a pulled cable. Built into a
// module of its own (network_module.cpp), which PortDevice loads when it is first needed.
#pragma once

#include <QTcpSocket>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/network_port.h"
#include "link/network_stream.h"
#include "link/serial_device.h"

namespace ccu {

class NetworkSerialDevice final : public SerialDevice, private NetworkStream::Connection {
 public:
  // The connection and, for RFC 2217, the server's answer to the line settings must come within
  // this long, or the open fails. The window keeps painting meanwhile, and its clicks wait.
  static constexpr int kConnectTimeoutMs = 3000;
  // As a serial driver's queue: this many unit bytes waiting are what SerialPort discards.
  static constexpr long kInputQueueSize = static_cast<long>(NetworkStream::kInputQueueSize);
  // What the socket itself may hold of the server's bytes before the stream takes them, and of the
  // tool's before the system does: beyond it TCP holds the server back.
  static constexpr qint64 kSocketBufferBytes = 65536;
  // How often an open's wait looks whether a stop was asked for.
  static constexpr qint64 kStopCheckMs = 20;

  NetworkSerialDevice();
  ~NetworkSerialDevice() override;
  NetworkSerialDevice(const NetworkSerialDevice&) = delete;
  NetworkSerialDevice& operator=(const NetworkSerialDevice&) = delete;

  bool Open(const std::string& name) override;
  void Close() override;
  long BytesWaiting() override;
  long Read(std::uint8_t* buf, long n) override;
  void Write(const std::uint8_t* data, long n) override;
  void DiscardInput() override;
  PortFailure LastFailure() const override { return failure_; }

  // False also once the server dropped the connection; SerialPort still counts as open until the
  // user closes it.
  bool IsOpen() const;
  bool Opening() const override { return opening_; }

 private:
  // Waits, running the event loop without user input, until done() holds, the socket is gone or
  // the deadline passes.
  bool Connect(const std::string& name);
  template <typename Done>
  void WaitFor(Done done, int timeoutMs);
  // One slice of what the socket holds through the stream; the connection ends when the stream
  // has failed.
  void Pull();
  // Ends the connection when the stream has failed.
  void CheckStream();
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void Fail(PortFailureKind kind, long code, const std::string& why);

  // NetworkStream::Connection
  std::size_t Receive(std::uint8_t* buf, std::size_t n) override;
  void Transmit(std::span<const std::uint8_t> bytes) override;
  std::size_t Unsent() const override;

  QTcpSocket socket_;
  std::optional<NetworkPort> port_;
  std::optional<NetworkStream> stream_;
  PortFailure failure_;
  bool open_ = false;
  bool bytesReadyQueued_ = false;
  bool pulling_ = false;
  bool opening_ = false;
};

}  // namespace ccu
