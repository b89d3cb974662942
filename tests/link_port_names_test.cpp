// What the port box and ccu-cli ports tell of a port beyond its name.
#include <gtest/gtest.h>

#include <string>

#include "link/qt/port_names.h"
#ifdef _WIN32
#include "link/win32/win32_port_info.h"
#include "link/win32/win32_serial_device.h"
#endif

namespace ccu {
namespace {

// Checks the text shown about a port in two steps: vendor and product ids are cut out of a Windows
// hardware id, and a tip line is joined from whatever fields are filled in. Both are table-like
// checks on fixed strings and need no device. On Windows a last test compares the detailed port
// list with the plain name list of the running system.
struct IdCase {
  const char* name;
  std::string hardwareId, vendor, product;
};

class UsbIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(UsbIds, AreReadFromTheHardwareId) {
  const IdCase& c = GetParam();
  // Seeded with junk so the cases expecting empty ids fail if the call leaves its outputs
  // untouched.
  std::string vendor = "x", product = "y";
  UsbIdsFromHardwareId(c.hardwareId, vendor, product);
  EXPECT_EQ(vendor, c.vendor);
  EXPECT_EQ(product, c.product);
}

// Ids come out in lower case, and both or neither: VID_12G4 empties the valid 0001 too, and a lone
// VID_1A86 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbIds,
    ::testing::Values(IdCase{"Ch340", "USB\\VID_1A86&PID_7523&REV_0254", "1a86", "7523"},
                      IdCase{"Ftdi", "FTDIBUS\\COMPORT&VID_0403&PID_6001", "0403", "6001"},
                      IdCase{"LowerCase", "usb\\vid_067b&pid_2303", "067b", "2303"},
                      IdCase{"OnBoardPort", "ACPI\\PNP0501", "", ""},
                      IdCase{"NotHex", "USB\\VID_12G4&PID_0001", "", ""},
                      IdCase{"NoProduct", "USB\\VID_1A86", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PortTip, SaysWhatIsKnown) {
  EXPECT_EQ(PortTip({"COM5", "USB-SERIAL CH340 (COM5)", "wch.cn", "1a86", "7523", ""}),
            "USB-SERIAL CH340 (COM5) · wch.cn · USB 1a86:7523");
  // The name is added in brackets here, since the description lacks it; "(COM5)" above is not
  // repeated.
  EXPECT_EQ(PortTip({"ttyUSB0", "FT232R USB UART", "FTDI", "0403", "6001", "A50285BI"}),
            "FT232R USB UART (ttyUSB0) · FTDI · USB 0403:6001 · A50285BI");
  EXPECT_EQ(PortTip({"COM1", "Communications Port (COM1)", "(Standard port types)", "", "", ""}),
            "Communications Port (COM1) · (Standard port types)");
  EXPECT_EQ(PortTip({"COM33", "", "", "", "", ""}), "COM33");
}

#ifdef _WIN32
// Under Wine the device manager has no Ports class: the names from SERIALCOMM stand alone.
TEST(SystemSerialPortInfo, IsEveryListedPortInOrder) {
  const auto names = SystemSerialPorts();
  const auto ports = SystemSerialPortInfo();
  // Must stop the test on a mismatch, because the loop indexes names by the size of ports.
  ASSERT_EQ(ports.size(), names.size());
  for (std::size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(ports[i].name, names[i]);
  for (const Win32PortRecord& record : Win32PortRecords()) EXPECT_FALSE(record.portName.empty());
}
#endif

}  // namespace
}  // namespace ccu
