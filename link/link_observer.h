// A watcher of the link's traffic (the traffic monitor). The link calls it only while one is set,
// so with none set the tick pays one null check and nothing else.
#pragma once

#include <cstdint>
#include <span>

#include "link/notice.h"

namespace ccu {

class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  // Bytes handed to the port, one call per write (normally one whole request frame).
  virtual void OnSent(std::span<const std::uint8_t> bytes) = 0;
  // Bytes of one poll, in arrival order, before the receiver looks at them.
  virtual void OnReceived(std::span<const std::uint8_t> bytes) = 0;
  // The receiver's quiet counter has been counted down once (the end of a tick).
  virtual void OnQuietTick() = 0;
  // The send queue gave up waiting for a reply.
  virtual void OnReplyTimeout() = 0;
  // A box is about to be shown.
  virtual void OnNotice(const Notice& notice) = 0;
};

}  // namespace ccu
