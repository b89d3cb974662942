// What a box says below its text: the port, the system's reason and what to check. Each is made
// from the facts alone, so that it can be tested, and shown by any front end, as it stands; in the
// language the boxes are told in (Chinese, the tool's own words, unless English is asked for).
#pragma once

#include <string>
#include <string_view>

#include "link/port_failure.h"

namespace ccu {

enum class NoticeLanguage;

// The device's own account of a failure: "<port or host>: <the system's words>", or the one that is
// there; untranslated, for logs.
std::string PortFailureText(const PortFailure& failure);

// What to check for a port that would not open; empty when there is nothing to suggest.
std::string OpenFailureHint(PortFailureKind kind, NoticeLanguage language);

// Below "串口打开错误": the port's name, the system's reason and the hint, one a line.
std::string OpenFailureDetail(const std::string& portName, PortFailureKind kind, const std::string& systemText,
                              NoticeLanguage language);

// Below "设备未连接": the port and what to check on the way to the unit.
std::string NoConnectionDetail(const std::string& portName, NoticeLanguage language);

// Below "数据有错，检查…代码": where the code text goes wrong, counted in characters from 1, or that
// it is too long for one frame. Empty for a text that can be sent.
std::string CodeTextDetail(std::string_view codeText, NoticeLanguage language);

}  // namespace ccu
