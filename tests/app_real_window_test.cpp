// The main window with its real boxes on a real X server (xvfb-run): the question before "设置",
// the error boxes with what they say below their text, and the window on screens of every size.
// ctest runs it on several screens; CCU_EXPECT_PLACE says where the window must go on each.
// With CCU_SHOT_DIR set, each test saves the screen as a PNG there for a person to look at.
#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTranslator>
#include <QWindow>
#include <cstdlib>

#include "app/box_width.h"
#include "app/form2.h"
#include "link/qt/qt_serial_device.h"
#include "ops/notice_details.h"
#include "ops/notices.h"
#include "support/app_support.h"

namespace ccu::test {
namespace {

void Snapshot(const std::string& name) {
  const char* dir = std::getenv("CCU_SHOT_DIR");
  if (!dir || !*dir) return;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    screen->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"), "PNG");
  }
}

// Runs each step from a 1 ms timer until it returns true, then the next. A step that opens a modal
// box queues the click, so that it returns first and the following steps run inside the box's loop.
bool RunSteps(const std::vector<std::function<bool()>>& steps, int limitMs = 20000) {
  std::size_t next = 0;
  return RunUntil(
      [&] {
        while (next < steps.size() && steps[next]()) ++next;
        return next == steps.size();
      },
      limitMs);
}

void Click(QAbstractButton* button) { QTimer::singleShot(0, button, &QAbstractButton::click); }

bool Exposed(QWidget& window) { return window.windowHandle() && window.windowHandle()->isExposed(); }

// The active box once it has been on the screen long enough to be painted; nullptr before.
QMessageBox* ShownBox() {
  static QPointer<QMessageBox> seen;
  static QElapsedTimer since;
  QMessageBox* box = ActiveBox();
  if (!box || !Exposed(*box)) return nullptr;
  if (seen != box) {
    seen = box;
    since.start();
  }
  return since.elapsed() >= 100 ? box : nullptr;
}

// The box as the user reads it.
struct ReadBox {
  std::string title, text, informative;
  int width = 0;
  int titleWidth = 0;  // of the title in the title bar's font
};
ReadBox Read(const QMessageBox& box) {
  const QFontMetrics titleBar(QApplication::font("QMdiSubWindowTitleBar"));
  return {box.windowTitle().toStdString(), box.text().toStdString(), box.informativeText().toStdString(),
          box.width(), titleBar.horizontalAdvance(box.windowTitle())};
}

class RealWindow : public FormTest {
 protected:
  void SetUp() override {
    // The buttons of Qt's own boxes in Chinese, as the program shows them.
    ASSERT_TRUE(translator.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QApplication::installTranslator(&translator);
  }
  void TearDown() override {
    form.reset();
    QApplication::removeTranslator(&translator);
  }

  // The window as the program wires it, with the Qt boxes and the Qt question.
  void MakeProgramWindow() {
    Make();
    form->SetNoticeSink(nullptr);
    form2 = new TForm2(form.get());
    form2->SetSession(&session);
    form->SetDialogs(form2, nullptr);
    form->show();
    ASSERT_TRUE(RunUntil([&] { return Exposed(*form); }));
  }

  QTranslator translator;
  TForm2* form2 = nullptr;
};

TEST_F(RealWindow, SetBeforeAReadAsksAndNoSendsNothing) {
  MakeProgramWindow();
  OpenPort();
  auto* set = form2->findChild<QPushButton*>("Button1");
  ASSERT_NE(set, nullptr);
  ReadBox question;
  QString yes, no;
  bool noIsDefault = false;
  const bool done = RunSteps({
      [&] {
        QTimer::singleShot(0, form.get(), [this] { form->N2Click(); });
        return true;
      },
      [&] {
        if (QApplication::activeModalWidget() != form2) return false;
        Click(set);
        return true;
      },
      [&] {
        QMessageBox* box = ShownBox();
        if (!box) return false;
        question = Read(*box);
        yes = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
        no = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        Snapshot("options-question");
        Click(box->button(QMessageBox::No));
        return true;
      },
      [&] {
        if (QApplication::activeModalWidget() != form2) return false;
        EXPECT_TRUE(device.writes.empty());  // "否" sent nothing
        Bytes reply{0x7E, 0x10, 0x00, 0xE0, 3};
        reply.resize(19, 0);
        device.Deliver(reply);
        return true;
      },
      [&] {
        if (!form2->ShowsTheUnitsValues()) return false;
        Click(set);  // read from this unit: written at once
        return true;
      },
      [&] {
        if (device.writes.empty()) return false;
        EXPECT_EQ(ActiveBox(), nullptr);
        form2->reject();
        return true;
      },
      [&] { return QApplication::activeModalWidget() == nullptr; },
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(question.title, "其他设置");
  EXPECT_NE(question.text.find("不是从当前中控读出的"), std::string::npos) << question.text;
  EXPECT_TRUE(yes.startsWith("是")) << yes.toStdString();
  EXPECT_TRUE(no.startsWith("否")) << no.toStdString();
  EXPECT_TRUE(noIsDefault);
  EXPECT_GE(question.width, question.titleWidth + kTitleBarExtra);
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0][3], 0xE1);
  EXPECT_EQ(device.writes[0][4], 3);  // the delay that was read
}

TEST_F(RealWindow, PortThatWillNotOpenSaysWhichWhyAndWhatToDo) {
  TempDir dir;
  QtSerialDevice system;
  Session real(system, ConfigIni::Beside(dir.Dir()));
  TForm1 window(dir.Dir(), real, [] { return std::vector<std::string>{}; });
  window.show();
  ASSERT_TRUE(RunUntil([&] { return Exposed(window); }));
  const std::string name = "/dev/ccu-no-such-port";
  window.SelectPort(name);
  ReadBox seen;
  ASSERT_TRUE(RunSteps({
      [&] {
        Click(window.findChild<QPushButton*>("Button2"));
        return true;
      },
      [&] {
        QMessageBox* box = ShownBox();
        if (!box) return false;
        seen = Read(*box);
        Snapshot("open-failed");
        Click(box->button(QMessageBox::Ok));
        return true;
      },
      [&] { return ActiveBox() == nullptr; },
  }));
  EXPECT_EQ(seen.title, "com error");
  EXPECT_EQ(seen.text, "串口打开错误");
  EXPECT_EQ(seen.informative,
            OpenFailureDetail(name, PortFailureKind::NotFound, system.LastFailure().systemText, NoticeLanguage::Chinese));
  EXPECT_NE(seen.informative.find("原因："), std::string::npos) << seen.informative;
  EXPECT_GE(seen.width, seen.titleWidth + kTitleBarExtra);
  EXPECT_EQ(window.findChild<QPushButton*>("Button2")->text(), "打开串口");
}

TEST_F(RealWindow, SilentUnitNamesThePortAndWhatToCheck) {
  MakeProgramWindow();
  OpenPort();
  TypeValidCodes();
  ReadBox seen;
  ASSERT_TRUE(RunSteps({
      [&] {
        Click(Find<QPushButton>("Button3"));  // "传送"; the unit never answers
        return true;
      },
      [&] {
        QMessageBox* box = ShownBox();
        if (!box) return false;
        seen = Read(*box);
        Snapshot("no-connection");
        Click(box->button(QMessageBox::Ok));
        return true;
      },
      [&] { return ActiveBox() == nullptr; },
  }));
  EXPECT_EQ(seen.title, "通讯错误");
  EXPECT_EQ(seen.text, "设备未连接");
  EXPECT_EQ(seen.informative, NoConnectionDetail("COM1", NoticeLanguage::Chinese));
  EXPECT_GE(seen.width, seen.titleWidth + kTitleBarExtra);
}

// Where the window goes on the screen this run has, as CCU_EXPECT_PLACE says it must: "layout"
// (the laid-out place and size), "inside" (moved or shrunk into the free area), or "scrolled" (a
// screen too small for every control at once: the window fills it and its controls scroll).
TEST_F(RealWindow, WindowOnThisScreen) {
  const char* expect = std::getenv("CCU_EXPECT_PLACE");
  const std::string place = expect ? expect : "layout";
  MakeProgramWindow();
  QElapsedTimer painted;
  painted.start();
  RunUntil([&] { return painted.elapsed() >= 100; });
  Snapshot("window-" + place);
  const QRect available = form->screen()->availableGeometry();
  const QRect frame = form->frameGeometry();
  SCOPED_TRACE(QString("screen %1x%2, window at %3,%4 %5x%6")
                   .arg(available.width()).arg(available.height()).arg(frame.x()).arg(frame.y())
                   .arg(frame.width()).arg(frame.height()).toStdString());
  if (place == "layout") {
    EXPECT_EQ(form->pos(), QPoint(561, 303));
    EXPECT_EQ(form->size(), QSize(600, 340 + MenuBarHeight(*form)));
  } else if (place == "inside") {
    EXPECT_NE(form->pos(), QPoint(561, 303));
    EXPECT_TRUE(available.contains(frame));
  }
  const char* const controls[] = {"Button2", "Button3", "Button6", "Button7", "Button8", "OpenEdit", "CGauge1"};
  auto* scroller = form->findChild<QScrollArea*>("ControlsScroller");
  if (place != "scrolled") {
    EXPECT_EQ(scroller, nullptr);
    // The window is never smaller than its controls.
    for (const char* name : controls) {
      QWidget* control = Find<QWidget>(name);
      EXPECT_TRUE(form->rect().contains(QRect(control->mapTo(form.get(), QPoint(0, 0)), control->size()))) << name;
    }
    return;
  }
  ASSERT_NE(scroller, nullptr);
  EXPECT_TRUE(available.contains(frame));
  // Each button can be scrolled into the window whole (the wide edits and the gauge are wider).
  for (const char* name : {"Button2", "Button4", "Button1", "Button3", "Button6", "Button7", "Button8"}) {
    QWidget* control = Find<QWidget>(name);
    scroller->ensureWidgetVisible(control, 0, 0);
    QApplication::processEvents();
    const QRect inWindow(control->mapTo(form.get(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(form->rect().contains(inWindow)) << name;
  }
  Snapshot("window-scrolled-to-the-end");
}

}  // namespace
}  // namespace ccu::test
