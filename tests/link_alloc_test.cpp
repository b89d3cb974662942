// The tick runs every 10 ms for the whole session: it must not allocate when nothing comes, nor
// per byte when replies come.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>

#include "link/frame.h"
#include "link/qt/qt_serial_device.h"
#include "ops/commands.h"
#include "ops/session.h"
#include "ops/tick.h"
#include "support/counting_handlers.h"
#include "support/fake_serial_device.h"
#include "support/pty_pair.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Counts at malloc, which operator new and Qt's containers both end in. Under AddressSanitizer
// malloc belongs to the sanitizer, so the counting tests skip there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void* malloc(std::size_t size) noexcept {
  if (counting) ++allocations;
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  if (counting) ++allocations;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept {
  if (counting) ++allocations;
  return __libc_realloc(p, size);
}
#endif

namespace ccu {
namespace {

class TickAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kCountsAllocations) GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
  }
  long AllocationsOfTicks(int ticks) {
    allocations = 0;
    counting = true;
    for (int i = 0; i < ticks; ++i) RunTick(port, receiver, queue, handlers, endings);
    counting = false;
    return allocations;
  }

  test::FakeSerialDevice device;
  SerialPort port{device};
  FrameReceiver receiver;
  SendQueue queue{port};
  test::CountingHandlers handlers;
  test::CountingEndings endings;
};

TEST_F(TickAllocation, CountingWorks) {
  counting = true;
  auto* p = new int(1);
  counting = false;
  delete p;
  EXPECT_EQ(allocations, 1);
}

TEST_F(TickAllocation, IdleTicksDoNotAllocate) {
  EXPECT_EQ(AllocationsOfTicks(100), 0);  // port closed
  port.OpenClose("COM1");
  EXPECT_EQ(AllocationsOfTicks(100), 0);  // open, nothing waiting
}

TEST_F(TickAllocation, FeedingAndDispatchingDoNotAllocate) {
  port.OpenClose("COM1");
  std::vector<std::uint8_t> poll;
  while (poll.size() + 135 <= 4095) {
    const auto reply = BuildReply(CmdReadOption, std::vector<std::uint8_t>(131, 0x11));
    poll.insert(poll.end(), reply.begin(), reply.end());
  }
  device.Deliver(poll);
  EXPECT_EQ(AllocationsOfTicks(1), 0);
  EXPECT_EQ(handlers.frames, 30);
}

// The production device too: an open line with nothing coming costs no allocation per tick.
TEST(QtDeviceTickAllocation, IdleTicksOnAnOpenLineDoNotAllocate) {
  if (!kCountsAllocations) GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
  static int argc = 1;
  static char arg0[] = "link_alloc_test";
  static char* argv[] = {arg0, nullptr};
  static QCoreApplication app(argc, argv);
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  QtSerialDevice device;
  Session session(device, ConfigIni("/nonexistent-dir/Config.ini"));
  ASSERT_TRUE(session.PortButton(pty.SlaveName()));

  allocations = 0;
  counting = true;
  for (int i = 0; i < 100; ++i) session.Tick();
  counting = false;
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace ccu
