// A watcher of the bytes on the port (the traffic monitor). The port calls it only while one is
// set, so with none set a poll or a write pays one null check and nothing else.
#pragma once

#include <cstdint>
#include <span>

namespace ccu {

class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  // Bytes handed to the device, one call per write (normally one whole request frame).
  virtual void OnSent(std::span<const std::uint8_t> bytes) = 0;
  // Bytes of one poll, in arrival order, before the receiver looks at them.
  virtual void OnReceived(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace ccu
