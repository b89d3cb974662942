// The port button over the fake device and over real pseudo-terminals.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "support/app_support.h"
#include "link/qt/qt_serial_device.h"
#include "ops/notice_details.h"
#include "ops/notices.h"
#include "sim/line_device.h"
#include "sim/pty_server.h"
#include "support/pty_pair.h"

namespace ccu::test {
namespace {

class PortButtonTest : public FormTest {
 protected:
  QPushButton* Button() const { return Find<QPushButton>("Button2"); }
  void Press(const std::string& name) {
    Find<QComboBox>("COMlist")->setEditText(QString::fromStdString(name));
    Button()->click();
  }
};

TEST_F(PortButtonTest, OpensAndClosesTheNamedPort) {
  Make();
  EXPECT_EQ(Button()->text(), "  打开串口  ");
  Press("COM1");
  EXPECT_EQ(Button()->text(), "关闭串口");
  EXPECT_TRUE(device.isOpen);
  EXPECT_EQ(device.openedName, "COM1");
  Press("COM1");
  EXPECT_EQ(Button()->text(), "打开串口");
  EXPECT_FALSE(device.isOpen);
  EXPECT_TRUE(port.Closed);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PortButtonTest, NameThatDoesNotOpenShowsTheErrorBox) {
  const std::pair<std::string, PortFailureKind> cases[] = {{"COM7", PortFailureKind::NotFound}, {"", PortFailureKind::NoName}};
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    Make();
    Press(name);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], (Notice{"串口打开错误", "com error"}));
    EXPECT_EQ(boxes.shown[0].detail, OpenFailureDetail(name, kind, device.LastFailure().systemText, NoticeLanguage::Chinese));
    EXPECT_EQ(Button()->text(), "打开串口");
    EXPECT_TRUE(port.Closed);
    boxes.shown.clear();
  }
}

TEST_F(PortButtonTest, RefusedLineSettingsCountAsAFailedOpen) {
  Make();
  device.refuseSettings = true;
  Press("COM1");
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(Button()->text(), "打开串口");
}

// The production device behind the button, on a pseudo-terminal as a USB adapter would be.
TEST(PortButtonOverPty, OpensTheDevicePath) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TempDir exe;
  QtSerialDevice device;
  Session session(device, ConfigIni::Beside(exe.Dir()));
  RecordingNoticeSink boxes;
  TForm1 form(exe.Dir(), session, [&] { return std::vector<std::string>{pty.SlaveName()}; });
  form.SetNoticeSink(&boxes);
  auto* list = form.findChild<QComboBox*>("COMlist");
  ASSERT_EQ(list->count(), 1);
  list->setCurrentIndex(0);
  form.Button2Click();
  EXPECT_EQ(form.findChild<QPushButton*>("Button2")->text(), "关闭串口");
  EXPECT_TRUE(device.IsOpen());
  form.Button2Click();
  EXPECT_EQ(form.findChild<QPushButton*>("Button2")->text(), "打开串口");
  EXPECT_TRUE(boxes.shown.empty());
}

// What --sim gives a new user: the simulated unit's port in the box, and a unit that answers.
TEST(SimulatedUnit, PortInTheBoxAndTransferAnswered) {
  sim::PtyServer server;
  server.Start();
  TempDir exe;
  QtSerialDevice device;
  Session session(device, ConfigIni::Beside(exe.Dir()));
  SerialPort& port = session.Port();
  RecordingNoticeSink boxes;
  TForm1 form(exe.Dir(), session, [] { return std::vector<std::string>{}; });
  form.SetNoticeSink(&boxes);
  form.AddSimulatedPort(server.SlavePath());
  // Shown without /dev/, as the machine's ports are; the device takes it so.
  ASSERT_EQ(server.SlavePath().rfind("/dev/", 0), 0u);
  EXPECT_EQ(form.findChild<QComboBox*>("COMlist")->currentText().toStdString(), server.SlavePath().substr(5));

  form.Button2Click();
  ASSERT_FALSE(port.Closed);
  form.findChild<QLineEdit*>("OpenEdit")->setText("A1 B2");
  form.findChild<QLineEdit*>("CloseEdit")->setText("C3");
  form.findChild<QLineEdit*>("VideoEdit")->setText("0 01");
  form.findChild<QLineEdit*>("RgbEdit")->setText("02");
  form.Button3Click();
  // Timer1 runs the ticks; the unit answers five frames at line pace.
  EXPECT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], (Notice{"下载完毕", "投影机设置"}));
  EXPECT_EQ(server.Snapshot().codes.open, (Bytes{0xA1, 0xB2}));
  server.Stop();
}

// What --sim gives where no pseudo-terminal can be had (Windows), or with --sim-in-process: the
// unit served behind the device on the port SIM, the machine's ports still there beside it.
TEST(SimulatedUnit, InsideTheToolWithoutAPseudoTerminal) {
  TempDir exe;
  QtSerialDevice system;
  sim::LineDevice device(system);
  Session session(device, ConfigIni::Beside(exe.Dir()));
  SerialPort& port = session.Port();
  RecordingNoticeSink boxes;
  TForm1 form(exe.Dir(), session, [] { return std::vector<std::string>{"ttyS0"}; });
  form.SetNoticeSink(&boxes);
  form.AddSimulatedPort(sim::LineDevice::kPortName);
  auto* list = form.findChild<QComboBox*>("COMlist");
  EXPECT_EQ(list->currentText().toStdString(), "SIM");
  EXPECT_EQ(list->count(), 2);

  form.Button2Click();
  ASSERT_FALSE(port.Closed);
  form.findChild<QLineEdit*>("OpenEdit")->setText("A1 B2");
  form.findChild<QLineEdit*>("CloseEdit")->setText("C3");
  form.findChild<QLineEdit*>("VideoEdit")->setText("0 01");
  form.findChild<QLineEdit*>("RgbEdit")->setText("02");
  form.Button3Click();
  EXPECT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], (Notice{"下载完毕", "投影机设置"}));
  EXPECT_EQ(device.Unit().codes.open, (Bytes{0xA1, 0xB2}));
  EXPECT_EQ(device.Unit().codes.video, (Bytes{0x00, 0x01}));
}

// The tty class folder as sysfs has it: a port is a tty with a device behind it, or a serial line
// of a driver that has none; 8250 slots without a UART (type 0) and plain terminals are not ports.
TEST(SystemSerialPorts, TtysWithADeviceExceptEmptyUartSlots) {
  TempDir sys;
  const auto tty = [&](const std::string& name, bool device, const char* type) {
    std::filesystem::create_directories(sys.path() / name);
    if (device) std::filesystem::create_directories(sys.path() / name / "device");  // a link in sysfs
    if (type) WriteFileBytes(sys.path() / name / "type", type);
  };
  tty("ttyS0", true, "4\n");
  tty("ttyS1", true, "0\n");
  tty("ttyUSB0", true, nullptr);
  tty("ttyACM3", true, nullptr);
  tty("tty1", false, nullptr);
  tty("ptmx", false, nullptr);
  tty("rfcomm0", false, nullptr);
  std::vector<std::string> names = SerialPortsIn(sys.path());
  SortPortNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"rfcomm0", "ttyACM3", "ttyS0", "ttyUSB0"}));
  EXPECT_TRUE(SerialPortsIn(sys.path() / "missing").empty());
}

}  // namespace
}  // namespace ccu::test
