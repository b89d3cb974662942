// build/ccu-sim as a process: its printed port, one exchange, its options, its memory file, its exit.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/sim_port_helpers.h"
#include "support/temp_dir.h"

namespace ccu::sim {
namespace {

using namespace ccu::sim::test;
namespace fs = std::filesystem;

// 64 chunks of 128 bytes, so chunk indices run from 0 to 63. A file given to --memory must have
// exactly this size.
constexpr std::size_t kMemoryBytes = 8192;

// Empty when the variable is unset; SetUp turns that into a failure before any process is started.
std::string SimPath() {
  const char* dir = std::getenv("CCU_BUILD_DIR");
  return dir ? std::string(dir) + "/ccu-sim" : std::string();
}

// Owns one child process and the read end of its standard output. Destruction kills and reaps the
// child, so a test that ends early at a failed assertion leaves nothing running. Copying is
// deleted because two owners would kill and close the same things.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    int out[2];
    // With O_CLOEXEC both pipe ends vanish at exec. The copy made by dup2 does not carry the flag,
    // so standard output becomes the child's only hold on the pipe.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      // Error text is dropped, so output() holds standard output alone.
      dup2(null, STDERR_FILENO);
      std::vector<char*> argv;
      const std::string path = SimPath();
      argv.push_back(const_cast<char*>(path.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
      // from the test process, and 127 differs from the codes 0, 2 and 3 that the tests expect.
      _exit(127);
    }
    // The parent has to give up its write end, or read would never report end of output and Wait
    // would run into its time-out.
    close(out[1]);
    out_ = out[0];
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The next line the program prints, without its newline; empty on time-out or end of output.
  std::string ReadLine(milliseconds timeout = kReplyWait) {
    // One deadline covers the whole call, so output that trickles in cannot stretch the wait.
    const auto deadline = Clock::now() + timeout;
    while (true) {
      // The search starts after the lines already handed out, and bytes beyond the newline stay
      // for the next call. With "a\nb\n" the first call gives "a" and sets taken_ to 2, the second
      // gives "b". Nothing is erased, so output() still shows everything.
      if (const auto nl = output_.find('\n', taken_); nl != std::string::npos) {
        std::string line = output_.substr(taken_, nl - taken_);
        taken_ = nl + 1;
        return line;
      }
      if (!ReadSome(deadline)) return {};
    }
  }

  // Waits for the exit (its output ends when it does) and gives the exit code; -1 if it does not
  // end in time or ends by a signal.
  int Wait(milliseconds timeout = kReplyWait) {
    const auto deadline = Clock::now() + timeout;
    // Draining also keeps the child from blocking on a full pipe while it tries to finish.
    while (ReadSome(deadline)) {
    }
    // ReadSome gives false for time-out and for end of output alike; the clock tells them apart.
    if (Clock::now() >= deadline) return -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    // The child is reaped, so the destructor must not signal this pid again: the system may have
    // given it to another process.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Call this only before a successful Wait. Afterwards pid_ is -1, which kill takes as every
  // process it may signal.
  void Signal(int sig) { kill(pid_, sig); }
  const std::string& output() const { return output_; }

 private:
  bool ReadSome(Clock::time_point deadline) {
    // The cast rounds down, so less than a whole millisecond counts as expired.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    // poll reports a hang-up even though only POLLIN is asked for; the read below then returns 0
    // and ends the loop in the caller.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::size_t taken_ = 0;
};

// A file that cannot be opened reads as empty, so a comparison with the expected content fails
// instead of throwing.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is flushed and closed on return, so a program started next finds the whole content.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class CcuSimProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SimPath().empty()) << "CCU_BUILD_DIR is not set";
    ASSERT_TRUE(fs::exists(SimPath())) << SimPath();
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
  }
  // Starts ccu-sim, takes its printed port and opens it.
  std::unique_ptr<SimProcess> Start(const std::vector<std::string>& args) {
    auto sim = std::make_unique<SimProcess>(args);
    const std::string path = sim->ReadLine();
    // EXPECT is used because ASSERT needs a function returning void. After a failure the process
    // is still returned and the test goes on.
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << "printed: " << path;
    if (fd >= 0) close(fd);
    fd = OpenPort(path);
    EXPECT_GE(fd, 0) << path;
    return sim;
  }

  // Must stay above dir, which is initialised from it.
  ccu::test::TempDir folder{"ccu-sim-test"};
  fs::path dir{folder.path()};
  int fd = -1;
};

TEST_F(CcuSimProgram, ServesTheLoadedMemoryAndSavesEachChange) {
  const fs::path file = dir / "memory.bin";
  Bytes image(kMemoryBytes);
  // The bytes begin 7, 38, 69, and chunk 1 begins with 135, so a read that is one chunk off shows.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + 7);
  WriteFile(file, image);

  auto sim = Start({"--no-pacing", "--memory", file.string()});
  const Bytes reply = Exchange(fd, ReadChunkRequest(2), 135);
  ASSERT_EQ(reply.size(), 135u);
  // Six bytes precede the data: start byte, two length bytes, command and two index bytes. The
  // data fills 6 to 133 and the checksum is at 134. Chunk 2 begins at byte 256 of the image.
  EXPECT_TRUE(std::equal(reply.begin() + 6, reply.begin() + 134, image.begin() + 2 * 128));

  const Bytes data(128, 0x5A);
  EXPECT_EQ(Exchange(fd, WriteChunkRequest(9, data), 7), (Bytes{0x7E, 0x04, 0x00, 0xFB, 9, 0, 0}));
  std::copy(data.begin(), data.end(), image.begin() + 9 * 128);
  EXPECT_EQ(ReadFile(file), image);  // saved before the acknowledgement left

  sim->Signal(SIGTERM);
  // Code 0 shows an orderly end; a death by the signal itself would give -1.
  EXPECT_EQ(sim->Wait(), 0);
  EXPECT_EQ(ReadFile(file), image);
  EXPECT_FALSE(fs::exists(dir / "memory.bin.tmp"));
}

TEST_F(CcuSimProgram, WithoutAMemoryFileStartsErasedAndWritesOneAtExit) {
  const fs::path file = dir / "new.bin";
  auto sim = Start({"--memory", file.string()});  // paced
  const Bytes reply = Exchange(fd, ReadChunkRequest(0), 135);
  ASSERT_EQ(reply.size(), 135u);
  EXPECT_TRUE(std::all_of(reply.begin() + 6, reply.begin() + 134, [](auto b) { return b == 0xFF; }));
  sim->Signal(SIGINT);
  EXPECT_EQ(sim->Wait(), 0);
  // No request changed the memory, so this file can only come from the exit.
  EXPECT_EQ(ReadFile(file), Bytes(kMemoryBytes, 0xFF));
}

// One option and the exact reply size it must lead to. check may be null, and it runs only after
// the size matched, so its fixed indices are in range.
struct OptionCase {
  std::string name;
  std::vector<std::string> args;
  Bytes request;
  std::size_t replySize;  // 0: no reply expected
  std::function<void(const Bytes& reply, Clock::duration took)> check;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class CcuSimFaultOption : public CcuSimProgram, public testing::WithParamInterface<OptionCase> {};

TEST_P(CcuSimFaultOption, ReachesTheUnit) {
  const auto& c = GetParam();
  // Pacing is off so that line time does not blur the measured delays.
  std::vector<std::string> args{"--no-pacing"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  auto sim = Start(args);
  const auto start = Clock::now();
  // Silence can only be shown by waiting, so those cases ask for one byte and give it 300 ms to
  // appear.
  const Bytes reply = Exchange(fd, c.request, c.replySize ? c.replySize : 1, c.replySize ? kReplyWait : milliseconds(300));
  const auto took = Clock::now() - start;
  EXPECT_EQ(reply.size(), c.replySize);
  EXPECT_TRUE(ReadBytes(fd, 1, milliseconds(50)).empty()) << "more than the reply came";
  if (c.check && reply.size() == c.replySize) c.check(reply, took);
}

const Bytes kErased(128, 0xFF);

// Sizes follow from the normal replies: 135 for a read, 7 for a write, 5 for an erase. A long read
// reply is 136 with length field 133, a short write reply 6 with length field 3. Six noise bytes
// make 5 into 11. Three pieces have two pauses between them, hence 2 x 150 = 300 ms. ShortReply
// also covers the form with an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Table, CcuSimFaultOption,
    testing::Values(
        OptionCase{"Silent", {"--silent"}, Request(0xE0), 0, nullptr},
        OptionCase{"AnswerFirstZero", {"--answer-first", "0"}, Request(0xEE), 0, nullptr},
        OptionCase{"LongReply", {"--long-reply", "4"}, ReadChunkRequest(4), 136,
                   [](const Bytes& r, auto) { EXPECT_EQ(r[1], 133); }},
        OptionCase{"ShortReply", {"--short-reply=4"}, WriteChunkRequest(4, kErased), 6,
                   [](const Bytes& r, auto) { EXPECT_EQ(r[1], 3); }},
        OptionCase{"BadChecksum", {"--bad-checksum", "0"}, ReadChunkRequest(0), 135,
                   [](const Bytes& r, auto) { EXPECT_EQ(r[134], 0x81); }},  // 128 x 0xFF sums to 0x80
        OptionCase{"BadStatus", {"--bad-status", "3"}, WriteChunkRequest(3, kErased), 7,
                   [](const Bytes& r, auto) { EXPECT_NE(r[6], 0); }},
        OptionCase{"Noise", {"--noise", "6"}, Request(0xEE), 11,
                   [](const Bytes& r, auto) {
                     EXPECT_EQ(std::count(r.begin(), r.begin() + 6, 0x7E), 0);
                     EXPECT_EQ(Bytes(r.begin() + 6, r.end()), (Bytes{0x7E, 0x02, 0x00, 0xEE, 0x00}));
                   }},
        OptionCase{"StrayStart", {"--stray-start", "1"}, Request(0xEE), 6,
                   [](const Bytes& r, auto) { EXPECT_EQ(r, (Bytes{0x7E, 0x7E, 0x02, 0x00, 0xEE, 0x00})); }},
        OptionCase{"Delay", {"--delay", "200"}, Request(0xEE), 5,
                   [](const Bytes&, auto took) { EXPECT_GE(took, milliseconds(200)); }},
        OptionCase{"SplitWithPause", {"--split", "3", "--piece-pause", "150"}, Request(0xE0), 19,
                   [](const Bytes&, auto took) { EXPECT_GE(took, milliseconds(300)); }}),
    [](const auto& p) { return p.param.name; });

TEST_F(CcuSimProgram, CorruptWriteAnswersStatusZeroAndReadsBackWrong) {
  auto sim = Start({"--no-pacing", "--corrupt-write", "3"});
  const Bytes written = Exchange(fd, WriteChunkRequest(3, kErased), 7);
  ASSERT_EQ(written.size(), 7u);
  EXPECT_EQ(written[6], 0);
  const Bytes read = Exchange(fd, ReadChunkRequest(3), 135);
  ASSERT_EQ(read.size(), 135u);
  // The lowest bit of the chunk's last byte is flipped, 0xFF to 0xFE, while the first byte is
  // intact.
  EXPECT_EQ(read[6 + 127], 0xFE);
  EXPECT_EQ(read[6], 0xFF);
}

TEST_F(CcuSimProgram, PulledCableIsPluggedBackBySigusr1) {
  auto sim = Start({"--no-pacing", "--pull-cable-after", "1"});
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
  // Seeing the hang-up first makes sure the cable is out before the signal asks to plug it back.
  EXPECT_TRUE(WaitForHangUp(fd));
  sim->Signal(SIGUSR1);
  // The program prints a port again after plugging back, and the old descriptor stays dead, so the
  // path is read anew.
  const std::string path = sim->ReadLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << "printed: " << path;
  close(fd);
  fd = OpenPort(path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->Wait(), 0);
}

struct RunCase {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CcuSimCommandLine : public CcuSimProgram, public testing::WithParamInterface<RunCase> {};

// Bypasses Start, which would expect a port line. Wait gathers the whole output before it is
// looked at.
TEST_P(CcuSimCommandLine, EndsAtOnceWithItsCode) {
  SimProcess sim(GetParam().args);
  EXPECT_EQ(sim.Wait(), GetParam().exitCode);
  EXPECT_NE(sim.output().rfind("/dev/pts/", 0), 0u);  // never started serving
}

// Code 3 stands for a bad command line. 64 is one past the last chunk, and --noise comes last with
// no value after it.
INSTANTIATE_TEST_SUITE_P(Table, CcuSimCommandLine,
                         testing::Values(RunCase{"Help", {"--help"}, 0}, RunCase{"UnknownOption", {"--frobnicate"}, 3},
                                         RunCase{"ChunkOutOfRange", {"--bad-status", "64"}, 3},
                                         RunCase{"NotANumber", {"--delay", "soon"}, 3},
                                         RunCase{"MissingValue", {"--noise"}, 3}),
                         [](const auto& p) { return p.param.name; });

TEST_F(CcuSimProgram, HelpListsEveryOption) {
  SimProcess sim({"--help"});
  EXPECT_EQ(sim.Wait(), 0);
  for (const char* opt : {"--memory", "--no-pacing", "--verbose", "--silent", "--answer-first", "--long-reply",
                          "--short-reply", "--bad-checksum", "--bad-status", "--corrupt-write", "--noise", "--stray-start", "--split",
                          "--piece-pause", "--delay", "--pull-cable-after"}) {
    EXPECT_NE(sim.output().find(opt), std::string::npos) << opt;
  }
}

// Unlike a missing file, one of 100 bytes is refused with code 2, and the exit must not overwrite
// it.
TEST_F(CcuSimProgram, RefusesAMemoryFileOfTheWrongSizeAndLeavesIt) {
  const fs::path file = dir / "short.bin";
  const Bytes content(100, 0x42);
  WriteFile(file, content);
  SimProcess sim({"--memory", file.string()});
  EXPECT_EQ(sim.Wait(), 2);
  EXPECT_EQ(ReadFile(file), content);
}

}  // namespace
}  // namespace ccu::sim
