// The notices the operations end with, as the user reads them.
#pragma once

#include <ostream>
#include <string>

#include "ops/notice.h"

namespace ccu {
// Readable notices in failure messages.
inline void PrintTo(const Notice& notice, std::ostream* os) {
  *os << "{\"" << notice.text << "\", \"" << notice.title << "\"" << (notice.platformError ? ", platform" : "")
      << "}";
}
}  // namespace ccu

namespace ccu::test {

inline const Notice kReadDone{"读取成功", "MCU 数据"};
inline const Notice kDownloadDone{"下载成功", "MCU 数据"};
inline const Notice kTransferDone{"下载完毕", "投影机设置"};
inline const Notice kErased{"擦除成功", "OK"};
inline const Notice kOptionsSet{"设置成功", "OK"};
inline const Notice kNoConnection{"设备未连接", "通讯错误"};
inline const Notice kChipError{"与24C64通讯错误", "MCU 数据"};
inline const Notice kOtherChunk{"设备应答的是另一块数据", "MCU 数据"};
inline const Notice kError{"出错", "ERR"};
inline const Notice kVerifyUnfinished{"全部 64 块已写入，但写入后校验未完成：设备中的数据未经核对，请重新下载所有数据",
                                      "MCU 数据"};
inline const Notice kPortClosed{"串口未开", "com error"};
inline const Notice kOpenFailed{"串口打开错误", "com error"};

// The box that follows a download ended early: written chunks acknowledged, requested write
// requests sent (one whose reply was lost or bad may have been stored all the same).
inline Notice MemoryIncomplete(int written, int requested) {
  if (written == requested) {
    return {"单片机存储器数据不完整：已写入 " + std::to_string(written) + " 块（共 64 块），请重新下载所有数据以恢复",
            "MCU 数据"};
  }
  return {"单片机存储器数据不完整：已确认写入 " + std::to_string(written) + " 块，最多 " + std::to_string(requested) +
              " 块可能已改写（共 64 块），请重新下载所有数据以恢复",
          "MCU 数据"};
}

}  // namespace ccu::test
