#include "ops/session.h"

#include <utility>

namespace ccu {

Session::Session(SerialDevice& device, ConfigIni config, NoticeSink* sink, ProgressGauge* gauge)
    : device_(device),
      config_(std::move(config)),
      port_(device),
      queue_(port_),
      controller_(port_, queue_, config_, gauge_) {
  shown_.session = this;
  shown_.sink = sink;
  gauge_.target = gauge;
  device_.SetBytesReady([this] { BytesArrived(); });
}

Session::~Session() { device_.SetBytesReady(nullptr); }

void Session::SetTickTimer(TickTimer* timer) {
  timer_ = timer;
  SyncTimer();
}

void Session::Tick() {
  RunTick(port_, receiver_, queue_, controller_, shown_, shown_.observer);
  SyncTimer();
}

void Session::BytesArrived() {
  ReceiveReplies(port_, receiver_, queue_, controller_, shown_, shown_.observer);
  SyncTimer();
}

void Session::SyncTimer() {
  if (!timer_) return;
  if (TicksPending()) {
    timer_->Run();
  } else {
    timer_->Stop();
  }
}

bool Session::PortButton(const std::string& name) {
  port_.OpenClose(name);
  if (port_.Status != PortStatus::Done) {
    shown_.Show(Notice{"串口打开错误", "com error"});
    return false;
  }
  return IsOpen();
}

}  // namespace ccu
