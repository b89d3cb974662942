// A QTimer as the session's tick timer.
#pragma once

#include <QTimer>

#include "ops/session.h"

class QtTickTimer final : public ccu::TickTimer {
 public:
  explicit QtTickTimer(QTimer& timer) : timer_(timer) {}
  void Run() override {
    if (!timer_.isActive()) timer_.start();
  }
  void Stop() override { timer_.stop(); }

 private:
  QTimer& timer_;
};
