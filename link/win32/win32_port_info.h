// What Windows' device manager knows of each COM port (SetupAPI, the Ports class): the port's
// friendly name ("USB-SERIAL CH340 (COM5)"), its maker and its hardware ids. Windows side only.
#pragma once

#include <string>
#include <vector>

namespace ccu {

struct Win32PortRecord {
  std::string portName;      // COM5
  std::string friendlyName;  // USB-SERIAL CH340 (COM5)
  std::string maker;         // wch.cn
  std::vector<std::string> hardwareIds;  // USB\VID_1A86&PID_7523&REV_0254, ...
};

// The present devices of the Ports class that name a port; empty where SetupAPI has none (Wine).
std::vector<Win32PortRecord> Win32PortRecords();

}  // namespace ccu
