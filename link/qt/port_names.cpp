/*
 * Lists the serial ports, gathers what the system tells of each and words it for display.
 * SystemSerialPortInfo takes its names from SystemSerialPorts and fills in the details by matching
 * those names against a second source, so a port unknown there stays in the list with its other
 * fields empty. On Windows both sources are Win32 helpers; elsewhere the names come from sysfs and
 * the details from Qt. Sorting is a separate step, left to the caller.
 */
#include "link/qt/port_names.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include "link/win32/win32_port_info.h"
#include "link/win32/win32_serial_device.h"
#else
#include <QSerialPortInfo>
#endif

namespace ccu {
namespace {

// Only A to Z change, whatever the locale; the bytes of a UTF-8 name pass through untouched.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares both ways, because neither less nor greater means equal but for case. The plain
// comparison then puts "COM3" before "com3", so only identical names tie.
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
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(ttyClass, ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code linkEc;
    const bool hasDevice = std::filesystem::exists(entry.path() / "device", linkEc);
    // Serial lines of the Bluetooth, null-modem and USB-gadget drivers have no device of their own.
    const bool virtualSerial = name.starts_with("rfcomm") || name.starts_with("tnt") || name.starts_with("ttyGS");
    if (!hasDevice && !virtualSerial) continue;
    // The 8250 driver keeps slots for UARTs it did not find; their type reads 0.
    std::ifstream typeFile(entry.path() / "type");
    // An entry without a type file, as a USB adapter's, fails the read and is kept; only a 0
    // actually read drops it.
    int type = -1;
    if (typeFile >> type && type == 0) continue;
    names.push_back(name);
  }
  return names;
}

std::string PortDisplayName(const std::string& devicePath) {
  // Windows' device namespace, in which COM10 and above must be opened, is the device's business.
  for (const std::string_view prefix : {std::string_view("/dev/"), std::string_view("\\\\.\\")}) {
    // The size must exceed the prefix, so "/dev/" alone comes back unchanged and not as an empty
    // name.
    if (devicePath.size() > prefix.size() && devicePath.starts_with(prefix)) {
      return devicePath.substr(prefix.size());
    }
  }
  return devicePath;
}

void SortPortNames(std::vector<std::string>& names) { std::sort(names.begin(), names.end(), PortNameLess); }

namespace {

bool SameName(std::string_view a, std::string_view b) {
  // Sizes first: std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// The four hex digits after key ("VID_") in text, in lowercase; empty when not there.
std::string HexAfter(std::string_view text, std::string_view key) {
  // Stops where key and four digits no longer fit: "VID_1A86" is tried at 0 only, "VID_1A8" not at
  // all. Adding on the left keeps a short text from wrapping the unsigned size.
  for (std::size_t at = 0; at + key.size() + 4 <= text.size(); ++at) {
    if (!SameName(text.substr(at, key.size()), key)) continue;
    std::string hex;
    for (const char c : text.substr(at + key.size(), 4)) {
      const char lower = LowerAscii(c);
      // The first place where key stands decides; a bad digit there ends the search.
      if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) return {};
      hex += lower;
    }
    return hex;
  }
  return {};
}

}  // namespace

void UsbIdsFromHardwareId(const std::string& hardwareId, std::string& vendorId, std::string& productId) {
  vendorId = HexAfter(hardwareId, "VID_");
  productId = vendorId.empty() ? std::string() : HexAfter(hardwareId, "PID_");
  // Both ids or neither: a vendor without a product is dropped, so callers need to test only one.
  if (productId.empty()) vendorId.clear();
}

std::vector<PortInfo> SystemSerialPortInfo() {
  std::vector<PortInfo> ports;
  for (const std::string& name : SystemSerialPorts()) ports.push_back({name, {}, {}, {}, {}, {}});
#ifdef _WIN32
  const std::vector<Win32PortRecord> records = Win32PortRecords();
  for (PortInfo& port : ports) {
    for (const Win32PortRecord& record : records) {
      if (!SameName(record.portName, port.name)) continue;
      port.description = record.friendlyName;
      port.maker = record.maker;
      for (const std::string& id : record.hardwareIds) {
        // Each call overwrites both ids, so the loop goes on until one hardware id yields the
        // pair.
        UsbIdsFromHardwareId(id, port.vendorId, port.productId);
        if (!port.vendorId.empty()) break;
      }
      break;
    }
  }
#else
  // One enumeration for all: each QSerialPortInfo(name) would make its own.
  const QList<QSerialPortInfo> all = QSerialPortInfo::availablePorts();
  for (PortInfo& port : ports) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const QSerialPortInfo& i) {
      return i.portName().toStdString() == port.name;
    });
    if (found == all.end()) continue;
    const QSerialPortInfo& info = *found;
    port.description = info.description().toStdString();
    port.maker = info.manufacturer().toStdString();
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      // Padded to four digits, so 0x403 reads "0403", the same form as the Windows ids.
      port.vendorId = QString::asprintf("%04x", info.vendorIdentifier()).toStdString();
      port.productId = QString::asprintf("%04x", info.productIdentifier()).toStdString();
    }
    port.serialNumber = info.serialNumber().toStdString();
  }
#endif
  return ports;
}

// The description leads when there is one, with the name added if it lacks it: "USB-SERIAL CH340"
// on ttyUSB0 gives "USB-SERIAL CH340 (ttyUSB0)". Empty fields leave no separator behind.
std::string PortTip(const PortInfo& port) {
  std::string tip = port.description.empty() ? port.name : port.description;
  // Windows' friendly name already ends in "(COM5)"; Qt's description on Linux does not.
  if (!port.description.empty() && port.description.find(port.name) == std::string::npos) {
    tip += " (" + port.name + ")";
  }
  if (!port.maker.empty()) tip += " · " + port.maker;
  if (!port.vendorId.empty()) tip += " · USB " + port.vendorId + ":" + port.productId;
  if (!port.serialNumber.empty()) tip += " · " + port.serialNumber;
  return tip;
}

}  // namespace ccu
