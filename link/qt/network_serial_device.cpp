#include "link/qt/network_serial_device.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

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
    return done() || socket_.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired();
  };
  if (over()) return;
  if (QCoreApplication::instance() == nullptr) {
    while (!over()) {
      const int left = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
      if (Connected()) {
        socket_.waitForReadyRead(left);
      } else {
        socket_.waitForConnected(left);
      }
    }
    return;
  }
  // The window goes on painting and its timer ticking (the port counts as closed meanwhile, so a
  // tick does nothing with it); clicks wait until the open is decided.
  QEventLoop loop;
  const auto check = [&] {
    if (over()) loop.quit();
  };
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
  codec_ = telnet::Codec{};
  const QDeadlineTimer deadline(kConnectTimeoutMs);
  const auto left = [&] { return static_cast<int>(std::max<qint64>(0, deadline.remainingTime())); };

  socket_.connectToHost(QString::fromStdString(port_->host), port_->port);
  WaitFor([this] { return Connected(); }, left());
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
  open_ = true;

  if (port_->protocol == NetworkProtocol::Rfc2217) {
    Send(codec_.Greeting());
    WaitFor([this] {
      Pull();
      return codec_.LineSet() || codec_.Refused();
    }, left());
    if (!codec_.LineSet()) {
      if (codec_.Refused()) {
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
  input_.clear();
  inputStart_ = 0;
}

bool NetworkSerialDevice::IsOpen() const { return open_ && Connected(); }

void NetworkSerialDevice::Pull() {
  if (pulling_) return;  // a wait below emits readyRead, and a wait of Open's may pull from there
  pulling_ = true;
  if (inputStart_ > 0) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
    inputStart_ = 0;
  }
  std::uint8_t buf[kInputQueueSize];
  while (static_cast<long>(input_.size()) < kInputQueueSize) {
    if (socket_.bytesAvailable() == 0) {
      if (!Connected() || !SocketReadable(socket_.socketDescriptor())) break;
      socket_.waitForReadyRead(0);  // moves the system's bytes into the socket, or finds the end
      if (socket_.bytesAvailable() == 0) break;
    }
    // Wire bytes are never fewer than the unit's bytes they carry: reading no more than there is
    // room for keeps the queue within its size.
    const qint64 room = kInputQueueSize - static_cast<qint64>(input_.size());
    const qint64 n = socket_.read(reinterpret_cast<char*>(buf), std::min(room, socket_.bytesAvailable()));
    if (n <= 0) break;
    AckAtOnce(socket_.socketDescriptor());
    const std::span<const std::uint8_t> wire(buf, static_cast<std::size_t>(n));
    if (port_ && port_->protocol == NetworkProtocol::Rfc2217) {
      reply_.clear();
      codec_.Decode(wire, input_, reply_);
      if (!reply_.empty()) Send(reply_);
    } else {
      input_.insert(input_.end(), wire.begin(), wire.end());
    }
  }
  pulling_ = false;
}

long NetworkSerialDevice::BytesWaiting() {
  if (!open_) return -1;
  Pull();
  const long pending = static_cast<long>(input_.size() - inputStart_);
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
  if (!open_ || n <= 0) return -1;
  const long pending = static_cast<long>(input_.size() - inputStart_);
  const long count = std::min(n, pending);
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_), count, buf);
  inputStart_ += static_cast<std::size_t>(count);
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  }
  return count;
}

void NetworkSerialDevice::Send(const std::vector<std::uint8_t>& wire) {
  if (!Connected() || wire.empty()) return;
  socket_.write(reinterpret_cast<const char*>(wire.data()), static_cast<qint64>(wire.size()));
  // Synchronous like the rest of the link: on the wire now, not at the next pass of the event loop.
  // A stalled server costs at most the bound; what is left then goes out from the event loop.
  socket_.flush();
  const QDeadlineTimer deadline(kWriteTimeoutMs);
  while (Connected() && socket_.bytesToWrite() > 0 && !deadline.hasExpired()) {
    if (!socket_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
  }
}

void NetworkSerialDevice::Write(const std::uint8_t* data, long n) {
  if (!open_ || n <= 0) return;
  const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(n));
  if (port_->protocol == NetworkProtocol::Rfc2217) {
    wire_.clear();
    telnet::Escape(bytes, wire_);
    Send(wire_);
  } else {
    wire_.assign(bytes.begin(), bytes.end());
    Send(wire_);
  }
}

void NetworkSerialDevice::DiscardInput() {
  if (!open_) return;
  // Read through to the end of what has come, so that the codec keeps its place in the stream.
  do {
    input_.clear();
    inputStart_ = 0;
    Pull();
  } while (!input_.empty());
}

}  // namespace ccu
