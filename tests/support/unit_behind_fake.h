// The simulated unit's own logic behind the fake device: every request the tool writes is handed
// to a SimUnit and its replies are delivered for the next tick, with no pty and no clock.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "sim/sim_unit.h"
#include "support/fake_serial_device.h"

namespace ccu::test {

struct UnitBehindFake {
  sim::SimUnit unit;
  std::size_t fed = 0;  // requests the unit has taken, over the whole test

  // Feeds new requests and runs tick() until `ended` says so (checked after each tick) or the queue
  // went idle with every request answered (idle()). before(n) runs before the unit takes request n.
  void Run(FakeSerialDevice& device, const std::function<void()>& tick, const std::function<bool()>& idle,
           const std::function<bool()>& ended, const std::function<void(std::size_t)>& before = nullptr) {
    for (int step = 0; step < kMaxTicks; ++step) {
      while (fed < device.writes.size()) {
        if (before) before(fed);
        for (const auto& reply : unit.Feed(device.writes[fed])) device.Deliver(reply);
        ++fed;
      }
      tick();
      if (ended() || (idle() && fed == device.writes.size())) return;
    }
    ADD_FAILURE() << "the exchange did not end within " << kMaxTicks << " ticks";
  }

  // Far more than a download with its read-back needs (two ticks an exchange here).
  static constexpr int kMaxTicks = 2000;
};

}  // namespace ccu::test
