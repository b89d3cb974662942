// What a box says below its text: the port, the system's reason and what to check. Each is made
// from the facts alone, so that it can be tested, and shown by any front end, as it stands.
#pragma once

#include <string>
#include <string_view>

#include "link/serial_device.h"

namespace ccu {

// What to check for a port that would not open; empty when there is nothing to suggest.
std::string OpenFailureHint(OpenErrorKind kind);

// Below "串口打开错误": the port's name, the system's reason and the hint, one a line.
std::string OpenFailureDetail(const std::string& portName, OpenErrorKind kind, const std::string& systemText);

// Below "设备未连接": the port and what to check on the way to the unit.
std::string NoConnectionDetail(const std::string& portName);

// Below "数据有错，检查…代码": where the code text goes wrong, counted in characters from 1, or that
// it is too long for one frame. Empty for a text that can be sent.
std::string CodeTextDetail(std::string_view codeText);

}  // namespace ccu
