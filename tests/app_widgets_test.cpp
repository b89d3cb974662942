// The gauge and the gradient background, as they paint; the caret that rests when nobody types.
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QStyleHints>

#include "app/caret_rest.h"
#include "app/gauge.h"
#include "app/gradient_panel.h"
#include "support/app_support.h"

namespace ccu::test {
namespace {

bool Near(QColor a, QColor b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(GaugeWidget, ClampsToItsRange) {
  Gauge gauge;
  const std::pair<int, int> cases[] = {{50, 50}, {-5, 0}, {150, 100}, {100, 100}, {0, 0}};
  for (const auto& [given, shown] : cases) {
    gauge.SetProgress(given);
    EXPECT_EQ(gauge.Progress(), shown) << given;
  }
}

TEST(GaugeWidget, RedBarOnWhiteUpToThePercentage) {
  Gauge gauge;
  gauge.resize(524, 25);
  gauge.SetProgress(50);
  const QImage image = gauge.grab().toImage();
  EXPECT_TRUE(Near(image.pixelColor(100, 4), QColor(255, 0, 0)));
  EXPECT_TRUE(Near(image.pixelColor(420, 4), QColor(255, 255, 255)));
  EXPECT_EQ(image.pixelColor(0, 12), QColor(0, 0, 0));  // border
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TEST(GaugeWidget, RepaintsOnlyWhenTheShownPercentageChanges) {
  Gauge gauge;
  PaintCounter counter;
  gauge.installEventFilter(&counter);
  gauge.resize(524, 25);
  gauge.show();
  // Settle the first paints of a newly shown window.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  const int settled = counter.paints;
  ASSERT_GT(settled, 0);
  gauge.SetProgress(0);   // what it shows already
  gauge.SetProgress(-7);  // clamps to the same
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(counter.paints, settled);
  gauge.SetProgress(40);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_GT(counter.paints, settled);
}

TEST(GradientBackground, BlueAtTheTopLeftWhiteAtTheBottomRightWithABorder) {
  GradientPanel panel;
  panel.resize(600, 340);
  const QImage image = panel.grab().toImage();
  EXPECT_TRUE(Near(image.pixelColor(3, 3), QColor(0, 128, 255)));
  EXPECT_TRUE(Near(image.pixelColor(596, 336), QColor(255, 255, 255)));
  const QColor middle = image.pixelColor(300, 170);
  EXPECT_TRUE(Near(middle, QColor(128, 192, 255), 32)) << middle.name().toStdString();
  EXPECT_EQ(image.pixelColor(0, 100), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(599, 100), QColor(0, 0, 0));
}

// Nobody types or clicks: the caret stops blinking and stays drawn; the next key makes it blink
// again, and so does the end of the watch.
TEST(CaretRestTest, RestsAfterTheQuietTimeAndBlinksAgainAtTheNextKey) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int blink = hints->cursorFlashTime();
  ASSERT_GT(blink, 0);
  QLineEdit edit;
  edit.show();
  edit.setFocus();
  {
    CaretRest rest(20);
    EXPECT_FALSE(rest.Resting());
    ASSERT_TRUE(RunUntil([&] { return rest.Resting(); }, 5000));
    EXPECT_EQ(hints->cursorFlashTime(), 0);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&edit, &key);
    EXPECT_EQ(edit.text(), "a");
    EXPECT_FALSE(rest.Resting());
    EXPECT_EQ(hints->cursorFlashTime(), blink);
    ASSERT_TRUE(RunUntil([&] { return rest.Resting(); }, 5000));
  }
  EXPECT_EQ(hints->cursorFlashTime(), blink);
}

}  // namespace
}  // namespace ccu::test
