// A session on a device of the test's choice, with a private Config.ini and recorders for what it
// shows: the one wiring the fixtures share.
#pragma once

#include <filesystem>
#include <string>

#include "config/ini_file.h"
#include "ops/session.h"
#include "support/controller_probe.h"
#include "support/file_bytes.h"
#include "support/recorders.h"
#include "support/recording_notice_sink.h"
#include "support/temp_dir.h"

namespace ccu::test {

template <typename Device>
struct SessionRig {
  explicit SessionRig(const std::string& folderPrefix) : folder(folderPrefix) {}

  std::string Stored(int index) const {
    return IniFile(configPath).ReadString("McuData", std::to_string(index), "<none>");
  }
  std::string ConfigBytes() const { return ReadFileBytes(configPath); }

  TempDir folder;
  std::filesystem::path dir{folder.path()};
  std::string configPath{folder.Path("Config.ini")};
  Device device;
  RecordingNoticeSink sink;
  RecordingGauge gauge;
  RecordingOptionsView options;
  Session session{device, ConfigIni(configPath), &sink, &gauge};
  SerialPort& port{session.Port()};
  SendQueue& queue{session.Queue()};
  FrameReceiver& receiver{session.Receiver()};
  ControllerProbe controller{session};
};

}  // namespace ccu::test
