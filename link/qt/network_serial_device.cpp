#include "link/qt/network_serial_device.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace ccu {

namespace {

// Whether the socket has something for a read now: bytes, the far side's end, an error. Asked first
// so that an idle tick costs one system call: a read attempt that finds nothing records a time-out
// error, text and all.
bool SocketReadable(qintptr descriptor) {
  if (descriptor < 0) return false;
#ifdef _WIN32
  WSAPOLLFD pfd{static_cast<SOCKET>(descriptor), POLLRDNORM, 0};
  return ::WSAPoll(&pfd, 1, 0) > 0 && pfd.revents != 0;
#else
  pollfd pfd{static_cast<int>(descriptor), POLLIN, 0};
  return ::poll(&pfd, 1, 0) > 0 && pfd.revents != 0;
#endif
}

// A server that sends a reply in pieces and holds each piece until the last one is acknowledged
// (Nagle's algorithm, which device servers often leave on) would otherwise wait for the delayed
// acknowledgement, up to 40 ms a piece. Linux clears the flag again by itself, so it is set anew
// after each read.
void AckAtOnce(qintptr descriptor) {
#ifdef TCP_QUICKACK
  const int on = 1;
  ::setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  (void)descriptor;
#endif
}

// What a connection that failed before it was made means to the user.
PortFailureKind SocketFailureKind(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return PortFailureKind::Refused;
    case QAbstractSocket::HostNotFoundError: return PortFailureKind::NotFound;
    case QAbstractSocket::SocketTimeoutError: return PortFailureKind::TimedOut;
    case QAbstractSocket::SocketAccessError: return PortFailureKind::PermissionDenied;
    case QAbstractSocket::RemoteHostClosedError: return PortFailureKind::Dropped;
    default: return PortFailureKind::Other;
  }
}

}  // namespace

NetworkSerialDevice::NetworkSerialDevice() {
  // As the local port does it: one queued call stands for any number of readyRead signals before
  // it runs, and keeps the receiver out of the device's own calls (the waits below emit readyRead).
  QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
    if (bytesReadyQueued_) return;
    bytesReadyQueued_ = true;
    QMetaObject::invokeMethod(&socket_, [this] {
      bytesReadyQueued_ = false;
      NotifyBytesReady();
    }, Qt::QueuedConnection);
  });
}

NetworkSerialDevice::~NetworkSerialDevice() { Close(); }

template <typename Done>
void NetworkSerialDevice::WaitFor(Done done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const auto over = [&] {
    return done() || socket_.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired() ||
           StopRequested();
  };
  // A slice left bytes behind: take them without waiting for more to come.
  const auto more = [this] { return stream_ && stream_->MoreToPull(); };
  if (over()) return;
  if (QCoreApplication::instance() == nullptr) {
    while (!over()) {
      if (more()) continue;
      const int left = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, kStopCheckMs));
      if (Connected()) {
        socket_.waitForReadyRead(left);
      } else {
        socket_.waitForConnected(left);
      }
    }
    return;
  }
  // The window goes on painting and its timer ticking (the port counts as closed meanwhile, so a
  // tick does nothing with it); clicks wait until the open is decided. Between two slices of a
  // server's flood the loop runs too, and the deadline is looked at.
  QEventLoop loop;
  QTimer again;
  again.setSingleShot(true);
  const auto check = [&] {
    if (over()) {
      loop.quit();
    } else if (more() && !again.isActive()) {
      again.start(0);
    }
  };
  QObject::connect(&again, &QTimer::timeout, &loop, check);
  // A stop comes as a signal, which wakes no socket: it is looked for now and then.
  QTimer stopCheck;
  QObject::connect(&stopCheck, &QTimer::timeout, &loop, check);
  stopCheck.start(kStopCheckMs);
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  const QMetaObject::Connection connections[] = {
      QObject::connect(&socket_, &QTcpSocket::connected, &loop, check),
      QObject::connect(&socket_, &QTcpSocket::readyRead, &loop, check),
      QObject::connect(&socket_, &QTcpSocket::stateChanged, &loop, check),
      QObject::connect(&socket_, &QTcpSocket::errorOccurred, &loop, check),
  };
  timer.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  for (const auto& c : connections) QObject::disconnect(c);
}

bool NetworkSerialDevice::Open(const std::string& name) {
  if (opening_) {
    failure_ = {PortFailureKind::Busy, 0, "another open of a network port is under way", name};
    return false;
  }
  opening_ = true;
  const bool opened = Connect(name);
  opening_ = false;
  return opened;
}

bool NetworkSerialDevice::Connect(const std::string& name) {
  Close();
  failure_ = {};
  port_ = ParseNetworkPort(name);
  if (!port_) {
    failure_ = {PortFailureKind::NotFound, 0, "not a network port (rfc2217://HOST:PORT or socket://HOST:PORT)", name};
    return false;
  }
  const QDeadlineTimer deadline(kConnectTimeoutMs);
  const auto left = [&] { return static_cast<int>(std::max<qint64>(0, deadline.remainingTime())); };

  // Without a bound Qt reads all the system has into memory, however fast a server sends.
  socket_.setReadBufferSize(kSocketBufferBytes);
  socket_.connectToHost(QString::fromStdString(port_->host), port_->port);
  WaitFor([this] { return Connected(); }, left());
  if (StopRequested()) {
    Fail(PortFailureKind::Other, 0, "the open was stopped");
    return false;
  }
  if (!Connected()) {
    if (socket_.state() == QAbstractSocket::UnconnectedState) {
      Fail(SocketFailureKind(socket_.error()), static_cast<long>(socket_.error()), socket_.errorString().toStdString());
    } else {
      Fail(PortFailureKind::TimedOut, 0, "no answer within " + std::to_string(kConnectTimeoutMs / 1000) + " s");
    }
    return false;
  }
  // A request is a few bytes, and the unit waits for all of them: nothing may hold them back.
  socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket_.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, static_cast<int>(kSocketBufferBytes));
  stream_.emplace(static_cast<NetworkStream::Connection&>(*this), port_->protocol);
  open_ = true;

  if (port_->protocol == NetworkProtocol::Rfc2217) {
    stream_->Start();
    WaitFor([this] {
      Pull();
      return !stream_ || stream_->LineSet() || stream_->Refused();
    }, left());
    if (!stream_) return false;  // the stream failed, and said why
    if (StopRequested() && !stream_->LineSet()) {
      Fail(PortFailureKind::Other, 0, "the open was stopped");
      return false;
    }
    if (!stream_->LineSet()) {
      if (stream_->Refused()) {
        Fail(PortFailureKind::BadSettings, 0, "binary mode or the line settings 38400 8N1 refused (RFC 2217)");
      } else if (!Connected()) {
        Fail(PortFailureKind::Dropped, 0, "the server closed the connection");
      } else {
        Fail(PortFailureKind::TimedOut, 0,
             "the line was not set up within " + std::to_string(kConnectTimeoutMs / 1000) +
                 " s (not an RFC 2217 port?)");
      }
      return false;
    }
  }
  return true;
}

void NetworkSerialDevice::Fail(PortFailureKind kind, long code, const std::string& why) {
  failure_ = {kind, code, why, port_ ? HostAndPort(*port_) : std::string()};
  Close();
}

void NetworkSerialDevice::Close() {
  open_ = false;
  socket_.abort();
  stream_.reset();
}

bool NetworkSerialDevice::IsOpen() const { return open_ && Connected(); }

std::size_t NetworkSerialDevice::Receive(std::uint8_t* buf, std::size_t n) {
  if (socket_.bytesAvailable() == 0) {
    if (!Connected() || !SocketReadable(socket_.socketDescriptor())) return 0;
    socket_.waitForReadyRead(0);  // moves the system's bytes into the socket, or finds the end
    if (socket_.bytesAvailable() == 0) return 0;
  }
  const qint64 got = socket_.read(reinterpret_cast<char*>(buf), std::min<qint64>(static_cast<qint64>(n), socket_.bytesAvailable()));
  if (got <= 0) return 0;
  AckAtOnce(socket_.socketDescriptor());
  return static_cast<std::size_t>(got);
}

void NetworkSerialDevice::Transmit(std::span<const std::uint8_t> bytes) {
  if (!Connected()) return;
  socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // Synchronous like the rest of the link: on the wire now, not at the next pass of the event loop.
  // What the system cannot take yet goes from the event loop, and the stream bounds it.
  socket_.flush();
}

std::size_t NetworkSerialDevice::Unsent() const {
  return Connected() ? static_cast<std::size_t>(std::max<qint64>(0, socket_.bytesToWrite())) : 0;
}

void NetworkSerialDevice::CheckStream() {
  if (!stream_ || !stream_->Failure().Failed()) return;
  const PortFailure failed = stream_->Failure();
  Fail(failed.kind, failed.systemCode, failed.systemText);
}

void NetworkSerialDevice::Pull() {
  if (pulling_ || !stream_) return;  // a wait below emits readyRead, and a wait of Open's may pull from there
  pulling_ = true;
  if (socket_.bytesToWrite() > 0) socket_.flush();
  stream_->Pull();
  pulling_ = false;
  CheckStream();
}

long NetworkSerialDevice::BytesWaiting() {
  if (!open_) return -1;
  Pull();
  if (!open_ || !stream_) return -1;
  const long pending = static_cast<long>(stream_->Waiting());
  if (pending == 0 && !Connected()) {
    // What the server sent before it went is read first; then the line is gone, as a pulled cable.
    if (!failure_.Failed() && port_) {
      failure_ = {PortFailureKind::Dropped, 0, "the server closed the connection", HostAndPort(*port_)};
    }
    return -1;
  }
  return pending;
}

long NetworkSerialDevice::Read(std::uint8_t* buf, long n) {
  if (!open_ || !stream_ || n <= 0) return -1;
  return static_cast<long>(stream_->Read(buf, static_cast<std::size_t>(n)));
}

void NetworkSerialDevice::Write(const std::uint8_t* data, long n) {
  if (!open_ || !stream_ || n <= 0) return;
  stream_->Write(std::span(data, static_cast<std::size_t>(n)));
  CheckStream();
}

void NetworkSerialDevice::DiscardInput() {
  if (!open_ || !stream_ || pulling_) return;
  pulling_ = true;
  stream_->Discard();
  pulling_ = false;
  CheckStream();
}

}  // namespace ccu
