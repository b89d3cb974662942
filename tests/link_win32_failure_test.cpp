// What a Win32 error code of a port's open tells the user, as a table; built on every platform.
#include <gtest/gtest.h>

#include "link/win32/win32_failure.h"

namespace ccu::test {
namespace {

struct Win32Case {
  unsigned long code;
  PortFailureKind kind;
};

TEST(Win32PortFailure, EachCodeMeansWhatTheUserCanDoAboutIt) {
  const Win32Case cases[] = {
      {2, PortFailureKind::NotFound},      // ERROR_FILE_NOT_FOUND: no such COM port
      {3, PortFailureKind::NotFound},      // ERROR_PATH_NOT_FOUND
      {123, PortFailureKind::NotFound},    // ERROR_INVALID_NAME: a mistyped name
      {433, PortFailureKind::NotFound},    // ERROR_NO_SUCH_DEVICE
      {1167, PortFailureKind::NotFound},   // ERROR_DEVICE_NOT_CONNECTED: the adapter pulled
      {5, PortFailureKind::Busy},          // ERROR_ACCESS_DENIED: another program has the port
      {32, PortFailureKind::Busy},         // ERROR_SHARING_VIOLATION
      {31, PortFailureKind::Other},        // ERROR_GEN_FAILURE: told by its words
      {121, PortFailureKind::Other},       // ERROR_SEM_TIMEOUT
      {87, PortFailureKind::Other},        // ERROR_INVALID_PARAMETER
      {0, PortFailureKind::None},
  };
  for (const Win32Case& c : cases) EXPECT_EQ(Win32PortFailureKind(c.code), c.kind) << c.code;
}

TEST(Win32PortFailure, KeepsTheCodeTheWordsAndThePort) {
  EXPECT_EQ(Win32PortFailure(31, "A device attached to the system is not functioning.", "COM3"),
            (PortFailure{PortFailureKind::Other, 31, "A device attached to the system is not functioning.", "COM3"}));
  EXPECT_EQ(Win32PortFailure(2, "", "COM7").kind, PortFailureKind::NotFound);
  // An open that failed without a code is a failure all the same.
  EXPECT_EQ(Win32PortFailure(0, "", "COM7").kind, PortFailureKind::Other);
}

}  // namespace
}  // namespace ccu::test
