// The serial device the programs open the system's ports with: the Win32 one on Windows (no Qt
// SerialPort there), Qt SerialPort elsewhere.
#pragma once

#ifdef _WIN32
#include "link/win32/win32_serial_device.h"
namespace ccu {
using SystemSerialDevice = Win32SerialDevice;
}
#else
#include "link/qt/qt_serial_device.h"
namespace ccu {
using SystemSerialDevice = QtSerialDevice;
}
#endif
