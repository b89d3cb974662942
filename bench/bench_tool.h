// The tool's link and operations as the main window holds them, for the benchmarks that time an
// operation from its press to its box: a session on Device, its 10 ms timer run as the window runs
// it, and the boxes handed to a callback.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "app/qt_tick_timer.h"
#include "config/config_ini.h"
#include "ops/session.h"

namespace ccu::bench {

class CallbackSink final : public NoticeSink {
 public:
  std::function<void(const Notice&)> onShow;
  void Show(const Notice& notice) override {
    if (onShow) onShow(notice);
  }
};

template <typename Device>
struct WindowTool {
  explicit WindowTool(const std::string& configPath) : session(device, ConfigIni(configPath), &sink) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] { session.Tick(); });
    session.SetTickTimer(&gate);
  }
  Device device;
  CallbackSink sink;
  QTimer timer;
  QtTickTimer gate{timer};
  Session session;
};

}  // namespace ccu::bench
