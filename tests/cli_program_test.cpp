// build/ccu-cli as a process: each command against the simulated unit over a pseudo-terminal and
// through --sim, the exit status and message of each kind of failure, and no target file written
// by an operation that failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <regex>

#include "ccu_version.h"
#include "sim/pty_server.h"
#include "tests/support/cli_program.h"
#include "tests/support/program_run.h"
#include "tests/support/reliability_process.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// The line a file that stopped a command is said in, when one line below it (what to do about
// it, indented as a box's detail) follows and nothing else; otherwise err whole, to be seen.
std::string FileLine(const std::string& err) {
  const auto end = err.find('\n');
  if (end == std::string::npos) return err;
  const std::string below = err.substr(end + 1);
  const bool oneHint = below.rfind("ccu-cli:   ", 0) == 0 && below.size() > 12 && below.find('\n') == below.size() - 1;
  return oneHint ? err.substr(0, end + 1) : err;
}

// A memory where every chunk differs from the others.
sim::Memory Pattern() {
  sim::Memory m{};
  // Without i / 128 the chunks 0, 2, 4 and so on would be equal, since 7 * 256 is a multiple of
  // 256. With it they start differently: chunk 1 with 897 cut to 129, chunk 2 with 1794 cut to 2.
  // A chunk stored in the wrong place therefore shows.
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 7 + i / 128);
  return m;
}

// Two upper-case digits a byte, the high half first: 129, the first byte of chunk 1 in Pattern,
// becomes "81".
std::string ChunkHex(const sim::Memory& m, std::size_t chunk) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < sim::kChunkSize; ++i) {
    const std::uint8_t b = m[chunk * sim::kChunkSize + i];
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// An McuData file holding the first `keys` chunks of m.
std::string ImageFile(const sim::Memory& m, std::size_t keys = sim::kChunkCount) {
  // Has to match what ccu-cli writes byte for byte, line ends included, because the read tests
  // compare whole files. Keys start at 0: with keys = 41 the last one is 40.
  std::string text = "[McuData]\r\n";
  for (std::size_t i = 0; i < keys; ++i) text += std::to_string(i) + "=" + ChunkHex(m, i) + "\r\n";
  return text;
}

class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name give each test a folder of its own, also when several test programs
    // run at once.
    dir = fs::temp_directory_path() / ("ccu-cli-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    sim::PtyServerOptions options;
    // Answers come without the wire's delays; the two tests that depend on those delays start a
    // unit with pacing on.
    options.pacing = false;
    server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
    server->Start();
  }
  void TearDown() override {
    server.reset();
    fs::remove_all(dir);
  }

  // ccu-cli --port <the unit> args...
  ProgramResult Cli(std::vector<std::string> args, bool terminal = false) {
    // Put in front of the command, with the program's path first, because RunProgram starts the
    // first entry. The fixed language keeps the machine's own from changing the messages.
    args.insert(args.begin(), {CliPath(), "--lang", "zh", "--port", server->SlavePath()});
    return RunProgram(args, terminal);
  }
  // No port is given, so the fixture's unit takes no part, and its request count and memory say
  // nothing about such a run.
  ProgramResult Sim(std::vector<std::string> args) {
    args.insert(args.begin(), {CliPath(), "--lang", "zh", "--sim"});
    return RunProgram(args);
  }
  std::string File(const char* name) const { return (dir / name).string(); }
  // Counts from the start of the present server. Replacing the server starts the count again, but
  // a further run on the same one adds to it.
  std::size_t Requests() const { return server->Snapshot().RequestCount(); }

  fs::path dir;
  std::unique_ptr<sim::PtyServer> server;
};

TEST_F(CliProgramTest, ReadWritesTheImageThatDownloadPutsBack) {
  const sim::Memory pattern = Pattern();
  server->Modify([&](sim::SimUnit& u) { u.SetMemory(pattern); });
  const ProgramResult read = Cli({"read", File("a.ini")});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "ccu-cli: 读取成功\n");
  // The whole file is compared, so an extra section, a different order of keys or another line end
  // would show.
  EXPECT_EQ(ReadText(File("a.ini")), ImageFile(pattern));

  // Wiped in between: the pattern can then come back only from the file, not from what the unit
  // still held.
  server->Modify([](sim::SimUnit& u) { u.SetMemory(sim::Memory{}); });
  const ProgramResult download = Cli({"download", File("a.ini")});
  ASSERT_EQ(download.status, 0) << download.err;
  EXPECT_EQ(download.err, "ccu-cli: 下载成功\n");
  EXPECT_EQ(server->Snapshot().memory(), pattern);
}

TEST_F(CliProgramTest, ReadKeepsTheOtherSectionsOfAnExistingFile) {
  WriteText(File("Config.ini"), "[COM]\r\nCOM=COM3\r\n");
  ASSERT_EQ(Cli({"read", File("Config.ini")}).status, 0);
  const std::string text = ReadText(File("Config.ini"));
  // The old section must still be at the start, unchanged; the image's last key, 63, must have
  // been added after it.
  EXPECT_EQ(text.rfind("[COM]\r\nCOM=COM3\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("63=" + ChunkHex(server->Snapshot().memory(), 63)), std::string::npos);
}

// Two processes, each with its own simulated unit. The download has nothing left from the read but
// the file, and it is verified, as --no-verify is not given.
TEST_F(CliProgramTest, SimulatedUnitReadThenDownload) {
  const ProgramResult read = Sim({"read", File("a.ini")});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(ReadText(File("a.ini")), ImageFile(sim::SimUnit{}.memory()));
  const ProgramResult download = Sim({"download", File("a.ini")});
  EXPECT_EQ(download.status, 0) << download.err;
  EXPECT_EQ(download.err, "ccu-cli: 下载成功\n");
}

TEST_F(CliProgramTest, CodesSendsTheExportedCodeSetAndLeavesTheFileAlone) {
  // Written loosely on purpose: a lone digit, a space at the end, lower case without spaces, and
  // an empty code. "0B 1 " has to arrive as 0B 01 and "aabb" as AA BB.
  const std::string codes = "[Option]\r\nOpen=A5 01\r\nClose=0B 1 \r\nVideo=\r\nRgb=aabb\r\nBaudRate=19200\r\nParity=2\r\n";
  WriteText(File("codes.ini"), codes);
  const ProgramResult run = Cli({"codes", File("codes.ini")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ccu-cli: 下载完毕\n");
  const sim::SimUnit unit = server->Snapshot();
  EXPECT_EQ(unit.codes.open, (std::vector<std::uint8_t>{0xA5, 0x01}));
  EXPECT_EQ(unit.codes.close, (std::vector<std::uint8_t>{0x0B, 0x01}));
  EXPECT_TRUE(unit.codes.video.empty());
  EXPECT_EQ(unit.codes.rgb, (std::vector<std::uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(unit.parityCode, 1);  // "2" in a file is even parity
  // The unit holds a code for the speed, not the speed itself: 19200 arrives as 2.
  EXPECT_EQ(unit.baudCode, 2);
  EXPECT_EQ(ReadText(File("codes.ini")), codes);
  // One entry in the folder, the codes file itself: the run left no other file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CliProgramTest, CodesThroughTheSimulatedUnit) {
  WriteText(File("codes.ini"), "[Option]\r\nOpen=01\r\nClose=02\r\nVideo=03\r\nRgb=04\r\nBaudRate=9600\r\nParity=0\r\n");
  const ProgramResult run = Sim({"codes", File("codes.ini")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ccu-cli: 下载完毕\n");
}

TEST_F(CliProgramTest, EraseWithYesClearsTheMemory) {
  server->Modify([](sim::SimUnit& u) { u.SetMemory(Pattern()); });
  const ProgramResult run = Cli({"erase", "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ccu-cli: 擦除成功\n");
  // An erased memory equals that of a unit just made. The pattern was put there first, so an erase
  // that did nothing would fail here.
  EXPECT_EQ(server->Snapshot().memory(), sim::SimUnit{}.memory());
  EXPECT_EQ(Sim({"erase", "--yes"}).status, 0);
}

TEST_F(CliProgramTest, EraseWithoutYesSendsNothing) {
  server->Modify([](sim::SimUnit& u) { u.SetMemory(Pattern()); });
  const ProgramResult run = Cli({"erase"});
  // Status 2 marks a wrong command line, unlike the 1 of an operation that failed.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("未发送任何数据"), std::string::npos) << run.err;
  EXPECT_EQ(Requests(), 0u);
  EXPECT_EQ(server->Snapshot().memory(), Pattern());
}

TEST_F(CliProgramTest, OptionsPrintsTheFifteenValues) {
  // After the delay, 0 and 1 alternate, so two neighbouring values printed in each other's place
  // would show.
  server->Modify([](sim::SimUnit& u) { u.options = {7, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}; });
  const ProgramResult run = Cli({"options"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "CloseSysDlyTime=7\nCheckBoxScreenAutoDown=0\nCheckBoxPrjAutoOpen=1\nCheckBoxPrjAutoClose=0\n"
            "CheckBoxComputerAutoOpen=1\nCheckBoxComputerAutoClose=0\nCheckBoxPrjAutoSwitch=1\n"
            "CheckBoxScreenWithPrjOpen=0\nCheckBoxScreenWithPrjClose=1\nStoreVolume=0\nCheckBoxBuzzer=1\n"
            "CheckBoxIoCheck=0\nCheckBox1=1\nCheckBox2=0\nCheckBox3=1\n");
  EXPECT_EQ(Sim({"options"}).status, 0);
}

TEST_F(CliProgramTest, OptionsWithPairsChangesOnlyTheNamedValues) {
  const ProgramResult run = Cli({"options", "CheckBoxBuzzer=1", "CloseSysDlyTime=3", "CheckBoxPrjAutoOpen=0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ccu-cli: 设置成功\n");
  // Starts from the values the unit began with and changes three. Comparing the whole block proves
  // that the other twelve were sent back as they were.
  sim::OptionBlock expected = sim::kDefaultOptions;
  // The unit's block holds the delay as it is typed, so 3 stays 3.
  expected[0] = 3;
  expected[2] = 0;   // projector on automatically
  expected[10] = 1;  // buzzer
  EXPECT_EQ(server->Snapshot().options, expected);
}

struct FailureCase {
  const char* name;
  sim::Faults faults;
  std::vector<std::string> args;  // "FILE" stands for the target / source file
  const char* message;
};

// GoogleTest finds this by the argument's type, so it has to stay in the type's namespace.
// Failures then show the case's name instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// A limit of 0 means that not even the first request is answered.
sim::Faults Silent() {
  sim::Faults f;
  f.answerLimit = 0;
  return f;
}
sim::Faults BadChecksum(std::uint16_t chunk) {
  sim::Faults f;
  f.badChecksumChunk = chunk;
  return f;
}
sim::Faults BadStatus(std::uint16_t chunk) {
  sim::Faults f;
  f.badStatusChunk = chunk;
  return f;
}
// The unit reports success for the chunk but stores it wrongly, so the write alone looks fine and
// only reading back finds it.
sim::Faults CorruptWrite(std::uint16_t chunk) {
  sim::Faults f;
  f.corruptWriteChunk = chunk;
  return f;
}
sim::Faults ShortReply(std::uint16_t chunk) {
  sim::Faults f;
  f.shortReplyChunk = chunk;
  return f;
}

// WithParamInterface and not TestWithParam: the fixture is already a Test, and TestWithParam would
// bring in a second one.
class CliFailures : public CliProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailures, ExitOneWithTheBoxTextAndNoFileWritten) {
  const FailureCase& c = GetParam();
  // The image is good, so a failed download is due to the unit's fault and not to the file.
  WriteText(File("image.ini"), ImageFile(Pattern()));
  server->SetFaults(c.faults);
  std::vector<std::string> args;
  // The folder is known only while the test runs, so the cases hold words that are replaced here:
  // FILE is a target that does not exist yet, IMAGE the file just written.
  for (const std::string& a : c.args) args.push_back(a == "FILE" ? File("target.ini") : a == "IMAGE" ? File("image.ini") : a);
  const ProgramResult run = Cli(args);
  EXPECT_EQ(run.status, 1);
  // The box that ends the operation comes first; a download cut short adds what the unit holds.
  EXPECT_EQ(run.err.rfind(std::string("ccu-cli: ") + c.message + "\n", 0), 0u) << run.err;
  // For ReadChecksumWrong chunks 0 to 29 had arrived intact before the failure; even so, no part
  // of an image may be left.
  EXPECT_FALSE(fs::exists(File("target.ini")));
  EXPECT_EQ(ReadText(File("image.ini")), ImageFile(Pattern()));
}

// The faults sit at chunks in the middle, so the operation is well under way when it fails. The
// function at the end makes the test names from the cases' names, which therefore have to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Unit, CliFailures,
    ::testing::Values(FailureCase{"SilentRead", Silent(), {"read", "FILE"}, "设备未连接"},
                      FailureCase{"SilentDownload", Silent(), {"download", "IMAGE"}, "设备未连接"},
                      FailureCase{"SilentErase", Silent(), {"erase", "--yes"}, "设备未连接"},
                      FailureCase{"SilentOptions", Silent(), {"options"}, "设备未连接"},
                      FailureCase{"SilentOptionsWrite", Silent(), {"options", "CheckBox1=1"}, "设备未连接"},
                      FailureCase{"ReadChecksumWrong", BadChecksum(30), {"read", "FILE"}, "出错"},
                      FailureCase{"ReadReplyShort", ShortReply(12), {"read", "FILE"}, "与24C64通讯错误"},
                      FailureCase{"DownloadStatusBad", BadStatus(5), {"download", "IMAGE"}, "与24C64通讯错误"},
                      FailureCase{"DownloadStoredWrongly", CorruptWrite(17), {"download", "IMAGE"},
                                  "写入后校验失败：第 17 块与存储的数据不同"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

// A read that fails on a bad chunk has already asked for the next one. Its answer, still on the
// wire when the run ends, must not reach the next run on the port: an erase and a read right after
// it succeed. The unit answers at the wire's pace here, and its memory is full of start bytes.
TEST_F(CliProgramTest, AFailedReadLeavesNothingOnTheLineForTheNextRun) {
  // Pacing is given when a server is made, so the fixture's server has to be replaced. It ends
  // first, and the new one may have another path, which Cli asks for on each call.
  server.reset();
  sim::PtyServerOptions options;
  options.pacing = true;
  server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
  server->Start();
  sim::Memory starts;
  starts.fill(0x7E);
  // The bad chunk moves from 5 to 7 over the rounds. Round 1 follows the failure with a read,
  // rounds 0 and 2 with an erase.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    server->Modify([&](sim::SimUnit& u) {
      // Filled again in each round because the erase of round 0 has emptied it.
      u.SetMemory(starts);
      u.faults = BadChecksum(static_cast<std::uint16_t>(5 + round));
    });
    const ProgramResult failed = Cli({"read", File("failed.ini")});
    ASSERT_EQ(failed.status, 1) << failed.err;
    // Without this the read of round 1 would meet the same bad chunk. No pause is made before the
    // next run, since a late answer is what it must cope with.
    server->Modify([](sim::SimUnit& u) { u.faults = sim::Faults{}; });
    const ProgramResult next = Cli(round == 1 ? std::vector<std::string>{"read", File("next.ini")}
                                              : std::vector<std::string>{"erase", "--yes"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, round == 1 ? "ccu-cli: 读取成功\n" : "ccu-cli: 擦除成功\n");
  }
}

// A target that cannot be written is found before the unit is asked anything, and no success is
// said for an image that was not kept.
TEST_F(CliProgramTest, ReadIntoAFolderThatDoesNotExistSendsNothing) {
  const std::string target = (dir / "no-such-folder" / "a.ini").string();
  const ProgramResult run = Cli({"read", target});
  EXPECT_EQ(run.status, 1);
  // Compared only up to the colon: the reason after it is not part of the check.
  EXPECT_EQ(run.err.rfind("ccu-cli: 无法写入 " + target + "：", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find("读取成功"), std::string::npos) << run.err;
  EXPECT_EQ(Requests(), 0u);
  // The missing folder must not be made on the way either.
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

// A file name Windows keeps for a device is refused as such, before the unit is asked anything;
// reads of an existing file of that name are left to the system here.
TEST_F(CliProgramTest, AReservedOrBadNameIsSaidBeforeAnythingIsSent) {
  struct Case {
    std::string name, why;
  };
  for (const Case& c : {Case{"COM5.ini", "这是 Windows 保留给设备的名称（CON、NUL、COM1 等）"},
                        Case{"nul.tar.gz", "这是 Windows 保留给设备的名称（CON、NUL、COM1 等）"},
                        Case{"room 1:2.ini", "文件名含有 Windows 不允许的字符或结尾（< > : \" / \\ | ? *，末尾的点或空格）"},
                        Case{"codes.ini.", "文件名含有 Windows 不允许的字符或结尾（< > : \" / \\ | ? *，末尾的点或空格）"}}) {
    SCOPED_TRACE(c.name);
    const ProgramResult run = Cli({"read", File(c.name.c_str())});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FileLine(run.err), "ccu-cli: 无法写入 " + File(c.name.c_str()) + "：" + c.why + "\n");
    EXPECT_FALSE(fs::exists(dir / c.name));
  }
  EXPECT_EQ(Requests(), 0u);
}

// Ctrl-C or SIGTERM halfway through a download: ccu-cli stops sending, lets the request in flight
// be answered, says what the unit now holds, and ends with 128 + the signal on its own.
TEST_F(CliProgramTest, ASignalDuringADownloadSaysWhatTheUnitHolds) {
  server.reset();
  sim::PtyServerOptions options;
  options.pacing = true;  // the download takes seconds at the wire's pace
  server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
  server->Start();
  WriteText(File("image.ini"), ImageFile(Pattern()));
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::size_t earlier = Requests();
    ChildProcess cli({CliPath(), "--lang", "zh", "--port", server->SlavePath(), "download", File("image.ini")}, {},
                     true);
    const auto start = std::chrono::steady_clock::now();
    while (Requests() < earlier + 10 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(Requests(), earlier + 10);
    const std::size_t before = Requests();
    cli.Signal(sig);
    const std::string output = cli.Output(std::chrono::seconds(20));
    const auto status = cli.WaitAtMost(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + sig) << output;
    EXPECT_NE(output.find("单片机存储器数据不完整：已确认写入 "), std::string::npos) << output;
    const std::string name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_NE(output.find("已被中止：" + name), std::string::npos) << output;
    // The request in flight when the signal came (one more may have been taken by the unit between
    // the count and the signal), and none after it.
    EXPECT_LE(Requests(), before + 3);
    EXPECT_LT(Requests(), earlier + 64);
    const std::size_t after = Requests();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Requests(), after);
  }
}

// Ctrl-C ends a run at once: the reply in flight is taken, and the program is gone well within
// the 200 ms a user waits for (asserted loosely here; bench_batch measures it).
TEST_F(CliProgramTest, ASignalEndsTheRunWithinAMoment) {
  server.reset();
  sim::PtyServerOptions options;
  options.pacing = true;
  server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
  server->Start();
  ChildProcess cli({CliPath(), "--lang", "zh", "--port", server->SlavePath(), "read", File("a.ini")}, {}, true);
  const auto start = std::chrono::steady_clock::now();
  while (Requests() < 10 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto signalled = std::chrono::steady_clock::now();
  cli.Signal(SIGINT);
  const auto status = cli.WaitAtMost(std::chrono::seconds(20));
  const auto took = std::chrono::steady_clock::now() - signalled;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGINT);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_FALSE(fs::exists(File("a.ini")));
}

// A FILE the read could not keep the image in is refused before the unit is asked: one too large
// for the save to read back (its other sections would be lost), a folder, a folder that is not
// there, a name Windows keeps for a device.
TEST_F(CliProgramTest, AReadIntoAFileItWouldRefuseAsksNothing) {
  const std::string big = File("big.ini");
  WriteText(big, "[COM]\r\nCOM=COM3\r\n");
  std::error_code ec;
  fs::resize_file(big, 17u * 1024 * 1024, ec);
  if (ec) GTEST_SKIP() << ec.message();
  const struct {
    std::string file;
    std::string line;
  } cases[] = {
      {big, "ccu-cli: 无法写入 " + big + "：17825792 bytes, more than the 16 MB a file of this tool can have\n"},
      {dir.string(), "ccu-cli: 无法写入 " + dir.string() + "：是一个文件夹\n"},
      {File("none/a.ini"), "ccu-cli: 无法写入 " + File("none/a.ini") + "：文件夹不存在：" + File("none") + "\n"},
      {File("NUL.ini"), "ccu-cli: 无法写入 " + File("NUL.ini") + "：这是 Windows 保留给设备的名称（CON、NUL、COM1 等）\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult run = Cli({"read", c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FileLine(run.err), c.line);
  }
  EXPECT_EQ(fs::file_size(big), 17u * 1024 * 1024);
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(CliProgramTest, DownloadReadsTheUnitBackUnlessNoVerify) {
  WriteText(File("image.ini"), ImageFile(Pattern()));
  const ProgramResult verified = Cli({"download", File("image.ini")});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(Requests(), 128u);  // 64 writes, then 64 reads

  // A unit that stores a chunk wrongly but says it is fine: only the read-back can tell.
  server->SetFaults(CorruptWrite(40));
  const ProgramResult trusted = Cli({"download", File("image.ini"), "--no-verify"});
  EXPECT_EQ(trusted.status, 0) << trusted.err;
  EXPECT_EQ(trusted.err, "ccu-cli: 下载成功\n");
  // Only the 64 writes are added. With the read-back it would have been 128 more.
  EXPECT_EQ(Requests(), 128u + 64u);
  // Status 0 and the success message above, yet the memory is wrong in chunk 40: that is the price
  // of --no-verify.
  EXPECT_NE(server->Snapshot().memory(), Pattern());
}

TEST_F(CliProgramTest, ACodesFileIsCheckedBeforeAnythingIsSent) {
  // The "x" in 0x05 is the second character of the Open code; the message counts from 1 and names
  // the code it stands in.
  WriteText(File("codes.ini"), "[Option]\r\nOpen=0x05\r\nClose=02\r\nVideo=03\r\nRgb=04\r\nBaudRate=9600\r\nParity=0\r\n");
  const ProgramResult run = Cli({"codes", File("codes.ini")});
  EXPECT_EQ(run.status, 1);
  // The box's detail below it: where the text goes wrong.
  EXPECT_EQ(run.err,
            "ccu-cli: 数据有错，检查开代码\n"
            "ccu-cli:   第 2 个字符“x”不是十六进制数字：只能用 0-9、A-F 和空格。\n");
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(CliProgramTest, ASilentUnitNamesThePortAndWhatToCheck) {
  server->SetFaults(Silent());
  const ProgramResult run = Cli({"erase", "--yes"});
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so a missing or an additional line fails the test. The path
  // differs from run to run and is taken from the server.
  EXPECT_EQ(run.err,
            "ccu-cli: 设备未连接\n"
            "ccu-cli:   串口：" + server->SlavePath() + "\n"
            "ccu-cli:   中控没有应答：检查串口线是否插好、中控是否通电，以及线是否接在中控的 RS-232 口上。\n");
}

struct BadImageCase {
  const char* name;
  // How many chunks the image holds, counted from key 0, so this is also the number of the first
  // missing key.
  std::size_t keys;
  const char* message;
};

class CliBadImages : public CliProgramTest, public ::testing::WithParamInterface<BadImageCase> {};

// The files are readable but incomplete. The count of 0 shows that the whole image is checked
// before the first write, so a unit is not left with half an image.
TEST_P(CliBadImages, DownloadRefusesAndSendsNothing) {
  WriteText(File("image.ini"), ImageFile(Pattern(), GetParam().keys));
  const ProgramResult run = Cli({"download", File("image.ini")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("ccu-cli: ") + GetParam().message + "\n");
  EXPECT_EQ(Requests(), 0u);
}

// With 0 keys only the section's heading is left, which counts as no data. With 41 the keys 0 to
// 40 are there and 41 is missing, which counts as a wrong format.
INSTANTIATE_TEST_SUITE_P(File, CliBadImages,
                         ::testing::Values(BadImageCase{"Empty", 0, "没有可用数据"},
                                           BadImageCase{"Key41Missing", 41, "数据格式错误"}),
                         [](const ::testing::TestParamInfo<BadImageCase>& p) { return std::string(p.param.name); });

// A FILE that is there but cannot be read says so with the reason (here its size: sparse, it takes
// no disk), for the download and for the codes, and nothing is sent.
TEST_F(CliProgramTest, AFileTooLargeToReadIsNamedWithItsSize) {
  for (const char* command : {"download", "codes"}) {
    const std::string file = File("huge.ini");
    WriteText(file, ImageFile(Pattern()));
    std::error_code ec;
    fs::resize_file(file, 1ull << 30, ec);
    if (ec) GTEST_SKIP() << "no 1 GB file here: " << ec.message();
    const ProgramResult run = Cli({command, file});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(FileLine(run.err),
              "ccu-cli: 无法读取 " + file + "：1073741824 字节，超过本程序文件的上限 16 MB\n")
        << command;
  }
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(CliProgramTest, AMissingFileOrPortIsAFailure) {
  ProgramResult run = Cli({"download", File("none.ini")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(FileLine(run.err), "ccu-cli: 无法读取 " + File("none.ini") + "：文件不存在\n");
  run = Cli({"codes", File("none.ini")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(FileLine(run.err), "ccu-cli: 无法读取 " + File("none.ini") + "：文件不存在\n");
  run = RunProgram({CliPath(), "--lang", "zh", "--port", File("no-such-port"), "read", File("a.ini")});
  EXPECT_EQ(run.status, 1);
  // The box, then the port, the system's reason (in the system's language) and what to check.
  const std::string head = "ccu-cli: 串口打开错误\nccu-cli:   串口：" + File("no-such-port") + "\nccu-cli:   原因：";
  EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
  EXPECT_NE(run.err.find("\nccu-cli:   原因：找不到这个串口（"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nccu-cli:   USB 转串口线可能已拔出"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(File("a.ini")));
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(CliProgramTest, AFailedReadLeavesAnExistingTargetAsItWas) {
  WriteText(File("target.ini"), ImageFile(Pattern()));
  // Chunks 0 to 39 are read before the failure, so a program that wrote as it went would have
  // changed the file by then.
  server->SetFaults(BadChecksum(40));
  EXPECT_EQ(Cli({"read", File("target.ini")}).status, 1);
  EXPECT_EQ(ReadText(File("target.ini")), ImageFile(Pattern()));
}

TEST_F(CliProgramTest, ProgressBarOnlyOnATerminal) {
  const ProgramResult piped = Cli({"read", File("a.ini")});
  ASSERT_EQ(piped.status, 0);
  // No percent sign at all: output that goes to a file or a script must stay free of the bar.
  EXPECT_EQ(piped.err.find('%'), std::string::npos);
  const ProgramResult terminal = Cli({"read", File("b.ini")}, true);
  ASSERT_EQ(terminal.status, 0) << terminal.err;
  // The carriage return draws the bar over the last one, and the full bar ends with a newline, so
  // the message after it gets its own line.
  EXPECT_NE(terminal.err.find("\r[########################################] 100%\n"), std::string::npos) << terminal.err;
  // The two spaces matter: 0 is padded to three places, while 10% or 100% has another character
  // before its last 0 and does not match.
  EXPECT_NE(terminal.err.find("  0%"), std::string::npos);
  EXPECT_NE(terminal.err.find("ccu-cli: 读取成功\n"), std::string::npos);
}

// The three programs print their name and the one project version, x.y.z, and do nothing else.
TEST(Programs, VersionIsTheProjectsOne) {
  // regex_match needs the whole string to fit, so a suffix after the third number is refused.
  ASSERT_TRUE(std::regex_match(kVersion, std::regex(R"(\d+\.\d+\.\d+)"))) << kVersion;
  // Lets a Qt program with windows start where there is no display; the programs started below
  // inherit it.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const char* dir = std::getenv("CCU_BUILD_DIR");
  for (const std::string program : {"ccu-cli", "ccu-sim", "ccu-config"}) {
    const ProgramResult run = RunProgram({(dir ? std::string(dir) : std::string(".")) + "/" + program, "--version"});
    EXPECT_EQ(run.status, 0) << program << "\n" << run.err;
    // Exact output: the name, a space, the version and one newline, equal for all three but for
    // the name.
    EXPECT_EQ(run.out, program + " " + kVersion + "\n") << program;
  }
}

}  // namespace
}  // namespace ccu::test
