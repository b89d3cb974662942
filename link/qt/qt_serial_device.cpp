#include "link/qt/qt_serial_device.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ccu {

namespace {

// What the line shows now (QtSerialDevice::LineEvents).
constexpr short kLineReadable = 0x1;  // bytes may be waiting in the driver
constexpr short kLineGone = 0x2;      // the far side vanished (hang-up, error, the handle is dead)

// QSerialPort applies its own flow-control property on open; read what the device has first so
// hardware flow control stays as found. Software flow control stays off whatever was found: the
// replies are binary and would lose their 0x11 and 0x13 bytes (QSerialPort's raw mode drops it too).
// Returns the descriptor to keep open until QSerialPort has the device, so that closing it is not
// the device's last close (which could drop DTR), or -1 when the device cannot be opened at all;
// why is in failure then. The system's own code tells a refused permission from a busy device,
// which QSerialPort reports as one.
int ProbeFlowControl(const QString& systemLocation, QSerialPort::FlowControl& flow, PortFailure& failure) {
  const int fd = ::open(systemLocation.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    switch (code) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
      case ENOTDIR: failure.kind = PortFailureKind::NotFound; break;
      case EACCES:
      case EPERM:
      case EROFS: failure.kind = PortFailureKind::PermissionDenied; break;
      case EBUSY: failure.kind = PortFailureKind::Busy; break;
      default: failure.kind = PortFailureKind::Other; break;
    }
    failure.systemCode = code;
    failure.systemText = QString::fromLocal8Bit(std::strerror(code)).toStdString();
    return -1;
  }
  termios tio{};
  flow = QSerialPort::NoFlowControl;
  if (::tcgetattr(fd, &tio) == 0 && (tio.c_cflag & CRTSCTS)) flow = QSerialPort::HardwareControl;
  return fd;
}

QString SystemLocation(const QString& name) {
  // As QSerialPort resolves a port name.
  if (name.startsWith(u'/') || name.startsWith(u"./") || name.startsWith(u"../")) return name;
  return QStringLiteral("/dev/") + name;
}

void CloseProbe(int fd) { ::close(fd); }

// After a failed QSerialPort::open. Its permission error comes from a device someone else holds:
// the probe above has already opened the device, so the lock file of another program is what
// stops QSerialPort then.
void FailureOf(const QSerialPort& port, PortFailure& failure) {
  switch (port.error()) {
    case QSerialPort::DeviceNotFoundError: failure.kind = PortFailureKind::NotFound; break;
    case QSerialPort::PermissionError: failure.kind = PortFailureKind::Busy; break;
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::UnknownError: failure.kind = PortFailureKind::BadSettings; break;
    default: failure.kind = PortFailureKind::Other; break;
  }
  failure.systemCode = static_cast<long>(port.error());
  failure.systemText = port.errorString().toStdString();
}

}  // namespace

QtSerialDevice::QtSerialDevice() {
  // When the far side vanishes the descriptor reports hang-up for ever and QSerialPort's read
  // notifier fires on every pass of the event loop, each time with a read error, without ever
  // disabling itself. Close from a queued call: deleting the notifier inside its own event is unsafe.
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_, [this](QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    if (closeQueued_ || !FarSideGone()) return;
    closeQueued_ = true;
    QMetaObject::invokeMethod(&port_, [this] {
      closeQueued_ = false;
      CloseIfGone();
    }, Qt::QueuedConnection);
  });
  // readyRead also fires from inside BytesWaiting (waitForReadyRead), and QSerialPort does not fire
  // it again while a slot of it is still running, as it is while a box opened from that slot waits.
  // A queued call keeps the receiver out of the device's own calls and the signal free for the box's
  // loop; one call stands for any number of signals before it runs.
  QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] {
    if (bytesReadyQueued_) return;
    bytesReadyQueued_ = true;
    QMetaObject::invokeMethod(&port_, [this] {
      bytesReadyQueued_ = false;
      NotifyBytesReady();
    }, Qt::QueuedConnection);
  });
}

QtSerialDevice::~QtSerialDevice() { Close(); }

bool QtSerialDevice::Open(const std::string& name) {
  Close();
  failure_ = {};
  failure_.where = name;
  if (name.empty()) {
    failure_.kind = PortFailureKind::NoName;
    return false;
  }

  const QString portName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
  const int probe = ProbeFlowControl(SystemLocation(portName), flow, failure_);
  if (probe < 0) return false;

  port_.setPortName(portName);
  port_.setBaudRate(38400);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(flow);
  port_.setReadBufferSize(kInputQueueSize);
  // Opens exclusively (lock file and TIOCEXCL) and applies the settings above; a refused setting
  // (not a terminal, say) fails the open and leaves the port closed. No modem-line call is made:
  // on a pseudo-terminal they fail, and the line works without them.
  const bool opened = port_.open(QIODevice::ReadWrite);
  if (opened) {
    failure_ = {};
  } else {
    FailureOf(port_, failure_);
  }
  CloseProbe(probe);
  port_.clearError();
  return opened;
}

void QtSerialDevice::Close() {
  if (port_.isOpen()) port_.close();
  port_.clearError();
}

bool QtSerialDevice::IsOpen() const { return port_.isOpen(); }

short QtSerialDevice::LineEvents() const {
  if (!port_.isOpen()) return 0;
  pollfd pfd{static_cast<int>(port_.handle()), POLLIN, 0};
  if (::poll(&pfd, 1, 0) < 0) return 0;
  short events = 0;
  if (pfd.revents & POLLIN) events |= kLineReadable;
  if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) events |= kLineGone;
  return events;
}

bool QtSerialDevice::FarSideGone() const { return (LineEvents() & kLineGone) != 0; }

void QtSerialDevice::CloseIfGone() {
  if (FarSideGone()) Lost();
}

void QtSerialDevice::Lost() {
  const QString why = port_.errorString();
  const std::string where = port_.portName().toStdString();
  Close();
  failure_ = {PortFailureKind::Dropped, 0, why.toStdString(), where};
}

long QtSerialDevice::BytesWaiting() {
  if (!port_.isOpen()) return -1;
  const short events = LineEvents();
  if (events & kLineGone) {
    Lost();
    return -1;
  }
  // The bytes waiting are those in QSerialPort's buffer: its notifier moves them there from the
  // driver whenever the event loop runs, so asking the driver (FIONREAD) would miss them. Without
  // an event loop, pull what the driver holds now: waitForReadyRead(0) never waits, reads what is
  // there and stops at the buffer's cap. One pull is not enough: the line discipline passes at most
  // 4095 bytes at a time, and a full 4096 is what tells a flooded line from a big reply. Idle ticks
  // skip it: a pull that finds nothing records a time-out error, text and all, every 10 ms.
  if (events & kLineReadable) {
    while (port_.bytesAvailable() < kInputQueueSize && port_.waitForReadyRead(0)) {
    }
    port_.clearError();
  }
  return static_cast<long>(port_.bytesAvailable());
}

long QtSerialDevice::Read(std::uint8_t* buf, long n) {
  if (!port_.isOpen() || n <= 0) return -1;
  // Served from QSerialPort's buffer, which BytesWaiting filled: never waits.
  return static_cast<long>(port_.read(reinterpret_cast<char*>(buf), n));
}

void QtSerialDevice::Write(const std::uint8_t* data, long n) {
  if (!port_.isOpen() || n <= 0) return;
  port_.write(reinterpret_cast<const char*>(data), n);
  // Synchronous like the rest of the link: hand the bytes to the driver now, not at the next pass
  // of the event loop. The bound keeps a stalled line (hardware flow control held off) from
  // freezing the tool; what is left then goes out from the event loop.
  port_.flush();
  const QDeadlineTimer deadline(kWriteTimeoutMs);
  while (port_.isOpen() && port_.bytesToWrite() > 0 && !deadline.hasExpired()) {
    if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
  }
  CloseIfGone();
  port_.clearError();
}

void QtSerialDevice::DiscardInput() {
  if (port_.isOpen()) port_.clear(QSerialPort::Input);  // QSerialPort's buffer and the driver's queue
}

}  // namespace ccu
