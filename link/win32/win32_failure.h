// What a Win32 error code of CreateFileW, SetCommState or ClearCommError on a COM port means to the
// user. Pure, so that the table is tested on every platform; the device adds the system's words
// (FormatMessageW) beside the kind.
#pragma once

#include <string>

#include "link/port_failure.h"

namespace ccu {

// 2, 3 (and the other "no such device" codes): NotFound; 5 and 32: Busy (a COM port opens for one
// handle at a time, and a denied open is almost always another program holding it); every other
// code Other, told by its words.
PortFailureKind Win32PortFailureKind(unsigned long code);

// The failure of an open of the port named where, with the system's words for code.
PortFailure Win32PortFailure(unsigned long code, std::string systemText, std::string where);

}  // namespace ccu
