#include "ops/session.h"

#include <utility>

#include "ops/notice_details.h"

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
    const OpenError why = device_.LastOpenError();
    Notice failed{"串口打开错误", "com error"};
    failed.detail = OpenFailureDetail(name, why.kind, why.systemText);
    shown_.Show(failed);
    return false;
  }
  return IsOpen();
}

}  // namespace ccu
