#include "ops/session.h"

#include <utility>

namespace ccu {

Session::Session(SerialDevice& device, ConfigIni config, NoticeSink* sink, ProgressGauge* gauge)
    : config_(std::move(config)), port_(device), queue_(port_), controller_(port_, queue_, config_, gauge_) {
  shown_.sink = sink;
  gauge_.target = gauge;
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
