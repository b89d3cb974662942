// The box that follows a download ended early, spelled out here so the tests do not lean on the code.
#pragma once

#include <string>

#include "link/notice.h"

namespace ccu::test {

inline Notice MemoryIncomplete(int written) {
  return {"单片机存储器数据不完整：已写入 " + std::to_string(written) + " 块（共 64 块），请重新下载所有数据以恢复",
          "MCU 数据"};
}

}  // namespace ccu::test
