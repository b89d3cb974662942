/*
 * Lists the present devices of the Ports class and turns each one that names a port into a record
 * of UTF-8 strings. Win32PortRecords walks the device set, takes the port name from the device's
 * registry key and the rest from its SetupAPI properties. A missing property leaves its field
 * empty and does not drop the record.
 */
#include "link/win32/win32_port_info.h"

#include <string_view>

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

namespace ccu {
namespace {

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  // The explicit length keeps a terminator out of the count, so the result has no trailing null.
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// A string or multi-string property of the device; empty when it has none.
std::vector<std::string> Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD type = 0, needed = 0;
  // With no buffer this call only reports type and size; its result is ignored, and needed stays 0
  // when the property is absent.
  SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &needed);
  if (needed == 0 || (type != REG_SZ && type != REG_MULTI_SZ)) return {};
  // The spare zeros end the text even if it was stored unterminated: 10 bytes give 5 + 2
  // characters.
  std::wstring buffer(needed / sizeof(wchar_t) + 2, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                         static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), nullptr)) {
    return {};
  }
  std::vector<std::string> values;
  // An empty string ends a multi-string: in A\0B\0\0 the walk takes A at 0, B at 2 and stops at 4.
  for (std::size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
    const std::size_t end = buffer.find(L'\0', at);
    values.push_back(Narrow(std::wstring_view(buffer).substr(at, end - at)));
    if (type == REG_SZ || end == std::wstring::npos) break;
    at = end + 1;
  }
  return values;
}

std::string First(const std::vector<std::string>& values) { return values.empty() ? std::string() : values.front(); }

// The port's name, from the device's own key: what SERIALCOMM lists for it.
std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[256] = {};
  // One character is held back, so the zeroed array stays terminated whatever the registry holds.
  // A longer value fails the query and gives no name.
  DWORD bytes = sizeof(name) - sizeof(wchar_t);
  DWORD type = 0;
  std::string port;
  if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes) == ERROR_SUCCESS &&
      type == REG_SZ) {
    port = Narrow(name);
  }
  RegCloseKey(key);
  return port;
}

}  // namespace

std::vector<Win32PortRecord> Win32PortRecords() {
  std::vector<Win32PortRecord> records;
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return records;
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and rejects the structure without it.
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) break;
    Win32PortRecord record;
    record.portName = PortNameOf(set, device);
    if (record.portName.empty()) continue;  // a printer port (LPT1) has one too; ECP ports none
    record.friendlyName = First(Property(set, device, SPDRP_FRIENDLYNAME));
    record.maker = First(Property(set, device, SPDRP_MFG));
    record.hardwareIds = Property(set, device, SPDRP_HARDWAREID);
    records.push_back(std::move(record));
  }
  // The device entries belong to the set, so it is freed only after the last property has been
  // read.
  SetupDiDestroyDeviceInfoList(set);
  return records;
}

}  // namespace ccu
