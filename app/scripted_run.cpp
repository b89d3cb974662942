#include "app/scripted_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "app/about_box.h"
#include "app/form1.h"
#include "app/memory_window.h"
#include "app/traffic_monitor.h"
#include "link/qt/port_device.h"

namespace {

// How long a scripted run waits for the first paint before it goes on without it.
constexpr int kNoPaintFallbackMs = 10000;

// window nullptr: the whole screen, boxes and all (where the platform can grab it, as Xvfb can).
void SaveScreenshot(QWidget* window, const QString& file) {
  QPixmap picture;
  if (window) {
    picture = window->grab();
    // Open menus are windows of their own: drawn over the window where they stand.
    QRect whole(QPoint(0, 0), picture.size());
    std::vector<std::pair<QRect, QPixmap>> menus;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!qobject_cast<QMenu*>(top) || !top->isVisible()) continue;
      const QRect at(top->pos() - window->mapToGlobal(QPoint(0, 0)), top->size());
      menus.emplace_back(at, top->grab());
      whole |= at;
    }
    if (!menus.empty()) {
      QPixmap combined(whole.size());
      combined.fill(Qt::white);
      QPainter painter(&combined);
      painter.drawPixmap(-whole.topLeft(), picture);
      for (const auto& [at, image] : menus) painter.drawPixmap(at.topLeft() - whole.topLeft(), image);
      painter.end();
      picture = combined;
    }
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    picture = screen->grabWindow(0);
  }
  const bool saved = !picture.isNull() && picture.save(file, "PNG");
  if (!saved) std::fprintf(stderr, "ccu-config: cannot write %s\n", file.toLocal8Bit().constData());
  QCoreApplication::exit(saved ? 0 : 1);
}

// A scripted press that comes while a network port is being opened waits until the open is
// decided, as a user's click does (the open runs the event loop without user input meanwhile).
void PressWhenNotOpening(QAbstractButton* button, const ccu::PortDevice& device) {
  if (device.Opening()) {
    QTimer::singleShot(10, button, [button, &device] { PressWhenNotOpening(button, device); });
  } else {
    button->click();
  }
}

}  // namespace

// Runs an action once, queued behind the first paint of the window. The background panel covers the
// client area, so Qt paints it and not the window itself: both are watched.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, int delayMs, std::function<void()> action)
      : delayMs_(delayMs), action_(std::move(action)) {
    window->installEventFilter(this);
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      child->installEventFilter(this);
    // A platform that never shows the window must not keep a scripted run waiting for ever.
    QTimer::singleShot(kNoPaintFallbackMs, this, [this] { Arm(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Arm();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Arm() {
    if (armed_) return;
    armed_ = true;
    QTimer::singleShot(delayMs_, this, action_);
  }

  int delayMs_;
  std::function<void()> action_;
  bool armed_ = false;
};

// Each box on stderr as it is shown, closed after a while by a timer that looks for the open box,
// so that nobody has to be there.
class BoxCloser final : public ccu::NoticeSink {
 public:
  BoxCloser(TForm1& form, int ms) : form_(form), inner_(&form.NoticeSink()) {
    form_.SetNoticeSink(this);
    timer_.setInterval(std::max(ms, 1));
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    timer_.start();
  }
  ~BoxCloser() override { form_.SetNoticeSink(nullptr); }
  void Show(const ccu::Notice& notice) override {
    std::fprintf(stderr, "ccu-config: box %s|%s\n", notice.title.c_str(), notice.text.c_str());
    std::fflush(stderr);
    inner_->Show(notice);
  }

 private:
  TForm1& form_;
  ccu::NoticeSink* inner_;
  QTimer timer_;
};

ScriptedRun::ScriptedRun() = default;
ScriptedRun::~ScriptedRun() = default;

bool ScriptedRun::Arrange(const StartOptions& options, TForm1& form, QWidget* form2, QWidget* projecterSet,
                          const ccu::PortDevice& device) {
  main_ = &form;
  if (options.closeBoxesAfterMs) boxCloser_ = std::make_unique<BoxCloser>(form, *options.closeBoxesAfterMs);
  const QString& name = options.window;
  if (name == "main") {
    shotWindow_ = &form;
  } else if (name == "memory") {
    shotWindow_ = &form.MemoryWindow();
  } else if (name == "monitor") {
    shotWindow_ = &form.MonitorWindow();
  } else if (name == "options") {
    shotWindow_ = form2;
  } else if (name == "presets") {
    shotWindow_ = projecterSet;
  } else if (name == "about") {
    shotWindow_ = &form.AboutBox();
  } else if (name == "screen") {
    shotWindow_ = nullptr;
  } else {
    std::fprintf(stderr, "ccu-config: no window %s (main, memory, monitor, options, presets, about, screen)\n",
                 name.toLocal8Bit().constData());
    return false;
  }
  if (options.port) form.SelectPort(options.port->toStdString());
  for (const QString& button : options.clicks) {
    auto* found = form.findChild<QAbstractButton*>(button);
    if (!found) {
      std::fprintf(stderr, "ccu-config: no button %s\n", button.toLocal8Bit().constData());
      return false;
    }
    QTimer::singleShot(0, found, [found, &device] { PressWhenNotOpening(found, device); });
  }
  if (options.menu) {
    auto* bar = form.findChild<QMenuBar*>("MainMenu1");
    auto* menu = bar ? bar->findChild<QMenu*>(*options.menu) : nullptr;
    if (!menu) {
      std::fprintf(stderr, "ccu-config: no menu %s (MenuFile, MenuDevice, MenuTools, MenuHelp)\n",
                   options.menu->toLocal8Bit().constData());
      return false;
    }
    QTimer::singleShot(0, bar, [bar, menu] { bar->setActiveAction(menu->menuAction()); });
  }
  if (options.screenshot) {
    QWidget* shot = shotWindow_;
    const QString file = *options.screenshot;
    afterPaint_ = std::make_unique<AfterFirstPaint>(&form, options.screenshotAfterMs,
                                                    [shot, file] { SaveScreenshot(shot, file); });
  } else if (options.exitAfterMs) {
    afterPaint_ = std::make_unique<AfterFirstPaint>(&form, *options.exitAfterMs, [] { QCoreApplication::quit(); });
  }
  return true;
}

void ScriptedRun::ShowOthers() {
  if (shotWindow_ && shotWindow_ != main_) shotWindow_->show();
}
