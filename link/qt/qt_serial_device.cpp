#include "link/qt/qt_serial_device.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace ccu {

namespace {

// What the line shows now (QtSerialDevice::LineEvents).
constexpr short kLineReadable = 0x1;  // bytes may be waiting in the driver
constexpr short kLineGone = 0x2;      // the far side vanished (hang-up, error, the handle is dead)

#ifdef _WIN32

// Windows opens a COM port for one handle at a time, so a probe beside QSerialPort would make its
// open fail; and the last close there does not drop DTR. Flow control stays off, as Windows sets
// up a port. Returns 0: nothing to keep open.
int ProbeFlowControl(const QString&, QSerialPort::FlowControl& flow, OpenError&) {
  flow = QSerialPort::NoFlowControl;
  return 0;
}

void CloseProbe(int) {}

QString SystemLocation(const QString& name) { return name; }  // COM3; Qt adds the \\.\ itself

#else

// QSerialPort applies its own flow-control property on open; read what the device has first so
// hardware flow control stays as found. Software flow control stays off whatever was found: the
// replies are binary and would lose their 0x11 and 0x13 bytes (QSerialPort's raw mode drops it too).
// Returns the descriptor to keep open until QSerialPort has the device, so that closing it is not
// the device's last close (which could drop DTR), or -1 when the device cannot be opened at all;
// why is in error then. The system's own code tells a refused permission from a busy device,
// which QSerialPort reports as one.
int ProbeFlowControl(const QString& systemLocation, QSerialPort::FlowControl& flow, OpenError& error) {
  const int fd = ::open(systemLocation.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    switch (code) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
      case ENOTDIR: error.kind = OpenErrorKind::NotFound; break;
      case EACCES:
      case EPERM:
      case EROFS: error.kind = OpenErrorKind::PermissionDenied; break;
      case EBUSY: error.kind = OpenErrorKind::Busy; break;
      default: error.kind = OpenErrorKind::Other; break;
    }
    error.systemText = QString::fromLocal8Bit(std::strerror(code)).toStdString();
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

#endif

// After a failed QSerialPort::open. Its permission error comes from a device someone else holds:
// on Windows that is what a denied open of a COM port means, and elsewhere the probe above has
// already opened the device (the lock file of another program is what stops QSerialPort then).
OpenError OpenErrorOf(const QSerialPort& port) {
  OpenError error;
  switch (port.error()) {
    case QSerialPort::DeviceNotFoundError: error.kind = OpenErrorKind::NotFound; break;
    case QSerialPort::PermissionError: error.kind = OpenErrorKind::Busy; break;
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::UnknownError: error.kind = OpenErrorKind::NotASerialPort; break;
    default: error.kind = OpenErrorKind::Other; break;
  }
  error.systemText = port.errorString().toStdString();
  return error;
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
  openError_ = {};
  if (name.empty()) {
    openError_.kind = OpenErrorKind::NoName;
    return false;
  }

  const QString portName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
  const int probe = ProbeFlowControl(SystemLocation(portName), flow, openError_);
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
  if (!opened) openError_ = OpenErrorOf(port_);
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
#ifdef _WIN32
  // A pulled USB adapter shows as a resource error on the handle; the driver's queue is asked
  // through QSerialPort itself.
  return port_.error() == QSerialPort::ResourceError ? kLineGone : kLineReadable;
#else
  pollfd pfd{static_cast<int>(port_.handle()), POLLIN, 0};
  if (::poll(&pfd, 1, 0) < 0) return 0;
  short events = 0;
  if (pfd.revents & POLLIN) events |= kLineReadable;
  if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) events |= kLineGone;
  return events;
#endif
}

bool QtSerialDevice::FarSideGone() const { return (LineEvents() & kLineGone) != 0; }

void QtSerialDevice::CloseIfGone() {
  if (FarSideGone()) Close();
}

long QtSerialDevice::BytesWaiting() {
  if (!port_.isOpen()) return -1;
  const short events = LineEvents();
  if (events & kLineGone) {
    Close();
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
