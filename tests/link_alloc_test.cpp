// The tick runs every 10 ms for the whole session: it must not allocate when nothing comes, nor
// per byte when replies come.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "link/frame.h"
#include "link/tick.h"
#include "support/fake_serial_device.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined into a caller, the free() would look mismatched with its new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ccu {
namespace {

class QuietHandlers : public ReplyHandlers {
 public:
  int frames = 0;
  std::optional<Notice> OnCodeAck(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnOptionRead(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnOptionWritten(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnErased(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnChunkRead(std::span<const std::uint8_t>) override { return Count(); }
  std::optional<Notice> OnChunkWritten(std::span<const std::uint8_t>) override { return Count(); }

 private:
  std::optional<Notice> Count() {
    ++frames;
    return std::nullopt;
  }
};

class NoSink : public NoticeSink {
 public:
  void Show(const Notice&) override {}
};

class TickAllocation : public ::testing::Test {
 protected:
  long AllocationsOfTicks(int ticks) {
    allocations = 0;
    counting = true;
    for (int i = 0; i < ticks; ++i) RunTick(port, receiver, queue, handlers, sink);
    counting = false;
    return allocations;
  }

  test::FakeSerialDevice device;
  SerialPort port{device};
  FrameReceiver receiver;
  SendQueue queue{port};
  QuietHandlers handlers;
  NoSink sink;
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

}  // namespace
}  // namespace ccu
