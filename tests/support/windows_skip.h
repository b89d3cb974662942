// Tests that need what only POSIX systems have (pseudo-terminals, FIFOs, file-size limits, modes,
// running as another user) are compiled there only. On Windows each is listed all the same and
// skipped with what it needs, so a run there shows what it did not check:
//
//   #ifndef _WIN32
//   TEST_F(IniFileTest, WriteToSomethingNotAFileRaisesAndLeavesIt) { ... mkfifo ... }
//   #else
//   CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteToSomethingNotAFileRaisesAndLeavesIt, "a FIFO");
//   #endif
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#define CCU_WINDOWS_SKIP_REASON(needs) "needs " needs ", which Windows does not have"
#define CCU_SKIPPED_ON_WINDOWS_F(fixture, name, needs) \
  TEST_F(fixture, name) { GTEST_SKIP() << CCU_WINDOWS_SKIP_REASON(needs); }
#define CCU_SKIPPED_ON_WINDOWS(suite, name, needs) \
  TEST(suite, name) { GTEST_SKIP() << CCU_WINDOWS_SKIP_REASON(needs); }
#define CCU_SKIPPED_ON_WINDOWS_P(fixture, name, needs) \
  TEST_P(fixture, name) { GTEST_SKIP() << CCU_WINDOWS_SKIP_REASON(needs); }
