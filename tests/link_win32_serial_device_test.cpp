// The Win32 serial device's own parts that need no port: the device path of a port name, the port
// list read from a registry key, and an open that the driver refuses. The serial path itself is
// tried through a Wine COM port by scripts/build-windows.sh.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "link/qt/port_names.h"
#include "link/win32/win32_serial_device.h"

namespace ccu::test {
namespace {

TEST(Win32SerialDevice, DevicePathOfAPortName) {
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"COM1", L"\\\\.\\COM1"},
      {"COM10", L"\\\\.\\COM10"},  // only this form opens COM10 and above
      {"\\\\.\\COM3", L"\\\\.\\COM3"},
      {"\\\\?\\GLOBALROOT\\Device\\Serial0", L"\\\\?\\GLOBALROOT\\Device\\Serial0"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(Win32DevicePath(name), path) << name;
}

// A key of the test's own under HKEY_CURRENT_USER, laid out as SERIALCOMM is.
class SerialCommKey : public ::testing::Test {
 protected:
  void SetUp() override {
    subKey_ = L"Software\\ccu-config-test\\SERIALCOMM-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, subKey_.c_str());
  }
  void Set(const wchar_t* name, const std::wstring& data, bool withEndMark = true) {
    const DWORD bytes = static_cast<DWORD>((data.size() + (withEndMark ? 1 : 0)) * sizeof(wchar_t));
    ASSERT_EQ(RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes), ERROR_SUCCESS);
  }

  std::wstring subKey_;
  HKEY key_ = nullptr;
};

TEST_F(SerialCommKey, ThePortsAreTheValuesDataSortedAsTheBoxShowsThem) {
  Set(L"\\Device\\Serial0", L"COM1");
  Set(L"\\Device\\VCP0", L"COM10", false);  // a driver that stores no end mark
  Set(L"\\Device\\Serial1", L"COM2");
  Set(L"\\Device\\ProlificSerial0", L"com3");
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key_, L"NotAPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
            ERROR_SUCCESS);
  std::vector<std::string> names = SerialPortsInKey(HKEY_CURRENT_USER, subKey_);
  SortPortNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM10", "COM2", "com3"}));
}

TEST(Win32SerialPorts, AMissingKeyIsNoPorts) {
  EXPECT_TRUE(SerialPortsInKey(HKEY_CURRENT_USER, L"Software\\ccu-config-test\\no-such-key").empty());
}

// A missing port says so, naming it, with the system's code and words (Windows and Wine give 2).
TEST(Win32SerialDevice, AMissingPortDoesNotOpenAndSaysWhy) {
  Win32SerialDevice device;
  EXPECT_FALSE(device.Open("COM250"));
  EXPECT_FALSE(device.IsOpen());
  const PortFailure failure = device.LastFailure();
  EXPECT_EQ(failure.kind, PortFailureKind::NotFound) << failure.systemCode << " " << failure.systemText;
  EXPECT_EQ(failure.where, "COM250");
  EXPECT_NE(failure.systemCode, 0);
  EXPECT_FALSE(failure.systemText.empty());
  EXPECT_EQ(device.BytesWaiting(), -1);
  EXPECT_EQ(device.Read(nullptr, 1), -1);
  EXPECT_FALSE(device.Open(""));
  EXPECT_EQ(device.LastFailure().kind, PortFailureKind::NoName);
}

// NUL opens as a file but has no line settings: the refused settings close it again.
TEST(Win32SerialDevice, ADeviceWithoutLineSettingsIsClosedAgain) {
  const HANDLE nul = CreateFileW(L"\\\\.\\NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE) << "NUL itself must open, or this shows nothing";
  CloseHandle(nul);
  Win32SerialDevice device;
  EXPECT_FALSE(device.Open("NUL"));
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.LastFailure().kind, PortFailureKind::BadSettings);
  EXPECT_EQ(device.LastFailure().where, "NUL");
}

}  // namespace
}  // namespace ccu::test
