// A controller wired to a fake device, the real port, queue, receiver and tick, and a private Config.ini.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "link/frame_receiver.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "link/tick.h"
#include "ops/controller.h"
#include "support/fake_serial_device.h"

namespace ccu::test {

using Bytes = std::vector<std::uint8_t>;

// Keeps the notices in the order shown, so comparing the whole list catches a box too many as well
// as a missing one.
struct RecordingSink : NoticeSink {
  std::vector<Notice> shown;
  void Show(const Notice& notice) override { shown.push_back(notice); }
};

// Keeps the full series of values, so tests can count the moves and see that a refused start makes
// none.
struct RecordingGauge : ProgressGauge {
  std::vector<int> values;
  void SetProgress(int percent) override { values.push_back(percent); }
};

struct RecordingOptionsView : OptionsView {
  std::vector<OptionsState> shown;
  void ShowOptions(const OptionsState& state) override { shown.push_back(state); }
};

// A reply frame as the unit sends it, built here by hand so the tests do not lean on the code under test.
inline Bytes Reply(std::uint8_t command, const Bytes& payload = {}) {
  // The length field counts the command byte and the payload, not the three bytes before them. A
  // chunk reply has 2 + 128 + 1 payload bytes, so l is 132 (0x84) and the whole frame is 135
  // bytes.
  const std::size_t l = payload.size() + 1;
  Bytes frame{0x7E, static_cast<std::uint8_t>(l & 0xFF), static_cast<std::uint8_t>(l >> 8), command};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Test memory: distinct bytes in every chunk; chunk 0 starts 00 0A FF.
inline Bytes ChunkPattern(int index, int seed = 0) {
  Bytes data(128);
  // The factors 31, 7 and 101 are odd, so modulo 256 a change of chunk, position or seed alone
  // changes the byte. Chunk 1 with seed 0 starts at 31 + 3 = 0x22.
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
  // Room for two digits and the terminating null. The format keeps a leading zero, so 128 bytes
  // give exactly 256 characters.
  char buf[3];
  for (auto b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    text += buf;
  }
  return text;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  // Binary mode leaves line ends as they are, so two reads compare byte for byte. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string MakeTempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder = std::filesystem::temp_directory_path() / ("ccu-ops-" + std::to_string(random()));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, and the loop then tries
    // another number. The folder returned is therefore new, and the fixture may delete it whole.
    if (std::filesystem::create_directory(folder, ec)) return folder.string();
  }
  throw std::runtime_error("no temporary folder");
}

// Members are built in the order declared and the later ones take the earlier: configPath needs
// dir, port needs device, queue needs port, and controller needs four of them. Moving one above
// what it uses would hand over an object not yet built.
class OpsTest : public ::testing::Test {
 protected:
  std::filesystem::path dir{MakeTempDir()};
  std::string configPath{(dir / "Config.ini").string()};
  FakeSerialDevice device;
  SerialPort port{device};
  SendQueue queue{port};
  FrameReceiver receiver;
  RecordingSink sink;
  RecordingGauge gauge;
  Controller controller{port, queue, configPath, gauge};

  ~OpsTest() override {
    std::error_code ec;
    // The error_code overload reports a failed delete instead of throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(dir, ec);
  }

  void OpenPort() {
    port.OpenClose("COM1");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(port.Closed, 0);
  }
  void Tick() { RunTick(port, receiver, queue, controller, sink); }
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
  std::string Stored(int index) const { return IniFile(configPath).ReadString("McuData", std::to_string(index), "<none>"); }
  std::string ConfigBytes() const { return ReadFileBytes(configPath); }
};

}  // namespace ccu::test
