#include "link/qt/port_names.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include "link/win32/win32_serial_device.h"
#endif

namespace ccu {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool PortNameLess(const std::string& a, const std::string& b) {
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
  if (less || greater) return less;
  return a < b;  // same but for case: a fixed order all the same
}

}  // namespace

std::vector<std::string> SystemSerialPorts() {
#ifdef _WIN32
  std::vector<std::string> names;
  for (const std::string& name : Win32SerialPorts()) names.push_back(PortDisplayName(name));
  return names;
#else
  return SerialPortsIn("/sys/class/tty");
#endif
}

std::vector<std::string> SerialPortsIn(const std::filesystem::path& ttyClass) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ttyClass, ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code linkEc;
    const bool hasDevice = std::filesystem::exists(entry.path() / "device", linkEc);
    // Serial lines of the Bluetooth, null-modem and USB-gadget drivers have no device of their own.
    const bool virtualSerial = name.starts_with("rfcomm") || name.starts_with("tnt") || name.starts_with("ttyGS");
    if (!hasDevice && !virtualSerial) continue;
    // The 8250 driver keeps slots for UARTs it did not find; their type reads 0.
    std::ifstream typeFile(entry.path() / "type");
    int type = -1;
    if (typeFile >> type && type == 0) continue;
    names.push_back(name);
  }
  return names;
}

std::string PortDisplayName(const std::string& devicePath) {
  // Windows' device namespace, in which COM10 and above must be opened, is the device's business.
  for (const std::string_view prefix : {std::string_view("/dev/"), std::string_view("\\\\.\\")}) {
    if (devicePath.size() > prefix.size() && devicePath.starts_with(prefix)) {
      return devicePath.substr(prefix.size());
    }
  }
  return devicePath;
}

void SortPortNames(std::vector<std::string>& names) { std::sort(names.begin(), names.end(), PortNameLess); }

}  // namespace ccu
