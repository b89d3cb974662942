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

}  // namespace ccu
