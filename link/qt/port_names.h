// The machine's serial ports by the names the port box shows and ccu-cli's --port takes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ccu {

// The machine's serial ports as the port box shows them, in no particular order: the names under
// /dev that open them (ttyS0, ttyUSB0, pts/3), on Windows the names Windows gives (COM3, COM10).
// The box is narrow, and the serial device takes a name without a leading '/' as one under /dev
// (the Windows device turns COM10 into \\.\COM10 itself); a full path typed in works as well.
std::vector<std::string> SystemSerialPorts();
// Linux: the ports a serial driver has registered, read from sysfs's tty class folder
// (/sys/class/tty) as Windows lists them under SERIALCOMM: a few file reads, where asking udev
// takes longer than the rest of the start-up.
std::vector<std::string> SerialPortsIn(const std::filesystem::path& ttyClass);
// "/dev/pts/3" -> "pts/3", "\\.\COM10" -> "COM10"; any other text unchanged.
std::string PortDisplayName(const std::string& devicePath);
// Sorted as text, letter case not counting: COM1, COM10, COM2.
void SortPortNames(std::vector<std::string>& names);

// What the system tells of a serial port beyond its name: on Windows the device manager's entry
// (SetupAPI), elsewhere Qt's port information. Any field may be empty; under Wine all are.
struct PortInfo {
  std::string name;          // as SystemSerialPorts gives it: COM5, ttyUSB0
  std::string description;   // USB-SERIAL CH340 (COM5)
  std::string maker;         // wch.cn
  std::string vendorId;      // USB ids as four lowercase hex digits: 1a86
  std::string productId;     // 7523
  std::string serialNumber;  // where the system tells it (not on Windows)
};

// SystemSerialPorts with what the system knows of each, in the same order.
std::vector<PortInfo> SystemSerialPortInfo();

// The vendor and product id in a Windows hardware id ("USB\VID_1A86&PID_7523&REV_0254",
// "FTDIBUS\COMPORT&VID_0403&PID_6001"), as lowercase hex; empty when it has none.
void UsbIdsFromHardwareId(const std::string& hardwareId, std::string& vendorId, std::string& productId);

// The port's tip in the port box: "USB-SERIAL CH340 (COM5) · wch.cn · USB 1a86:7523", the name alone
// where nothing more is known.
std::string PortTip(const PortInfo& port);

}  // namespace ccu
