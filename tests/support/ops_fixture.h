// A session on a fake device with a private Config.ini, and the unit's replies built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "support/fake_serial_device.h"
#include "support/frame_bytes.h"
#include "support/session_rig.h"

namespace ccu::test {

// Test memory: distinct bytes in every chunk; chunk 0 starts 00 0A FF.
inline Bytes ChunkPattern(int index, int seed = 0) {
  Bytes data(128);
  for (int k = 0; k < 128; ++k) data[k] = static_cast<std::uint8_t>(index * 31 + k * 7 + seed * 101 + 3);
  if (index == 0 && seed == 0) {
    data[0] = 0x00;
    data[1] = 0x0A;
    data[2] = 0xFF;
  }
  return data;
}

inline std::uint8_t Sum(const Bytes& data) {
  unsigned s = 0;
  for (auto b : data) s += b;
  return static_cast<std::uint8_t>(s & 0xFF);
}

inline Bytes ChunkReply(int index, const Bytes& data) {
  Bytes payload{static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8)};
  payload.insert(payload.end(), data.begin(), data.end());
  payload.push_back(Sum(data));
  return Reply(0xFD, payload);
}

inline Bytes WriteReply(int index, std::uint8_t status = 0) {
  return Reply(0xFB, {static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8), status});
}

inline std::string HexUpper(const Bytes& data) {
  std::string text;
  char buf[3];
  for (auto b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    text += buf;
  }
  return text;
}

class OpsTest : public ::testing::Test, protected SessionRig<FakeSerialDevice> {
 protected:
  OpsTest() : SessionRig("ccu-ops") {}

  void OpenPort() { ASSERT_TRUE(session.PortButton("COM1")); }
  void Tick() { session.Tick(); }
  // The unit answers; the next tick picks it up.
  void Answer(const Bytes& frame) {
    device.Deliver(frame);
    Tick();
  }
  std::size_t Sent() const { return device.writes.size(); }
  const Bytes& LastSent() const { return device.writes.back(); }

  // A whole stored image, as a finished read leaves it.
  void StoreImage(int seed) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 64; ++i) values.emplace_back(std::to_string(i), HexUpper(ChunkPattern(i, seed)));
    IniFile(configPath).WriteStrings("McuData", values);
  }
};

}  // namespace ccu::test
