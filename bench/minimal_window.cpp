// The yardstick for the start-up and idle figures of ccu-config: a Qt Widgets program that only
// shows an empty window of the main window's size. It ends the way ccu-config is asked to end in
// the same run, so the two are timed over the same work.
//   --exit-after-ms N   quit N ms after the window's first paint (0: right after it)
//   --timer-ms T        run a QTimer of T ms that does nothing (a bare 10 ms tick, for idle)
//   --label TEXT        show TEXT in a label in the main window's font: the window then loads the
//                       same Chinese font as ccu-config, as every real window needs fonts
#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

constexpr int kWidth = 600;  // the main window's client size
constexpr int kHeight = 340;

class QuitAfterFirstPaint : public QObject {
 public:
  explicit QuitAfterFirstPaint(int delayMs) : delayMs_(delayMs) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !armed_) {
      armed_ = true;
      // Queued behind the paint that is about to run.
      QTimer::singleShot(delayMs_, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  int delayMs_;
  bool armed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption exitAfter("exit-after-ms", "Quit this long after the first paint.", "N");
  const QCommandLineOption timerMs("timer-ms", "Run an idle timer of this period.", "T");
  parser.addOption(exitAfter);
  parser.addOption(timerMs);
  const QCommandLineOption label("label", "Show this text in the window.", "TEXT");
  parser.addOption(label);
  parser.process(app);

  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(kWidth, kHeight);

  std::unique_ptr<QLabel> text;  // none unless asked for: the plain window has no child at all
  if (parser.isSet(label)) {
    // As the main window asks for it (app/form1.cpp).
    window.setFont(QFont(QStringList{"MS Sans Serif", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Sans Serif"}, 8));
    text = std::make_unique<QLabel>(parser.value(label), &window);
    text->move(16, 16);
    text->adjustSize();
  }

  QuitAfterFirstPaint quitter(parser.isSet(exitAfter) ? parser.value(exitAfter).toInt() : 0);
  if (parser.isSet(exitAfter)) window.installEventFilter(&quitter);

  QTimer tick;
  if (parser.isSet(timerMs)) {
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(parser.value(timerMs).toInt());
  }

  window.show();
  return app.exec();
}
