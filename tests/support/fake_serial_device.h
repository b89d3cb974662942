// A serial device for fast tests: bytes to deliver are queued by the test, written bytes are kept.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace ccu::test {

class FakeSerialDevice : public SerialDevice {
 public:
  std::set<std::string> existing{"COM1"};  // names that open
  bool refuseSettings = false;              // open succeeds but the line settings are refused
  std::optional<PortFailure> refuseWith;    // every open fails so (a busy port, a denied one)
  PortFailure failure;                      // of the last Open
  bool isOpen = false;
  std::string openedName;
  int bytesWaitingCalls = 0;
  int discardCalls = 0;
  std::deque<std::uint8_t> incoming;        // what the unit has sent and the driver holds
  std::vector<std::uint8_t> written;        // everything written, in order
  std::vector<std::vector<std::uint8_t>> writes;  // one entry per Write call

  bool Open(const std::string& name) override {
    // In the words a Linux system gives.
    if (name.empty()) {
      failure = {PortFailureKind::NoName, 0, "", ""};
    } else if (refuseWith) {
      failure = *refuseWith;
      failure.where = name;
    } else if (!existing.count(name)) {
      failure = {PortFailureKind::NotFound, 2, "No such file or directory", name};
    } else if (refuseSettings) {
      failure = {PortFailureKind::BadSettings, 25, "Inappropriate ioctl for device", name};
    } else {
      failure = {};
      isOpen = true;
      openedName = name;
      return true;
    }
    return false;
  }
  PortFailure LastFailure() const override { return failure; }
  void Close() override { isOpen = false; }
  long BytesWaiting() override {
    ++bytesWaitingCalls;
    return isOpen ? static_cast<long>(incoming.size()) : -1;
  }
  long Read(std::uint8_t* buf, long n) override {
    long got = 0;
    while (got < n && !incoming.empty()) {
      buf[got++] = incoming.front();
      incoming.pop_front();
    }
    return got;
  }
  void Write(const std::uint8_t* data, long n) override {
    written.insert(written.end(), data, data + n);
    writes.emplace_back(data, data + n);
  }
  void DiscardInput() override {
    ++discardCalls;
    incoming.clear();
  }

  // Whether a delivery is reported (the bytes-ready notification): off, so that the tests of the
  // tick see only what ticks poll, unless a test of the arrivals asks for it.
  bool reportsArrivals = false;
  // How a report reaches the tool: at once unless a test with an event loop queues it behind the
  // loop, as the Qt device does.
  std::function<void(std::function<void()>)> post;

  // The unit has sent bytes: they wait in the driver.
  void Deliver(const std::vector<std::uint8_t>& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    if (!reportsArrivals) return;
    if (post) {
      post([this] { NotifyBytesReady(); });
    } else {
      NotifyBytesReady();
    }
  }
};

}  // namespace ccu::test
