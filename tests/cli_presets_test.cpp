// ccu-cli and the preset library: `presets`, `codes --preset`, a manifest's "preset:" cell. The
// program runs as a copy beside a library of its own, as an installed one sits beside Prj232Code.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/support/program_run.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are created, so a test can name a library file directly. Binary mode
// keeps each \r\n as given. An existing file is replaced, which the manifest test relies on, and
// the temporary stream closes before the next statement runs the program.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The leading "; " line is the source text that `presets` prints. Each code ends in the sum of its
// earlier bytes: for Rgb, 02+03+00+00+02+01+01 = 09.
constexpr const char* kP474W =
    "; NEC P474W: \"NEC P474W/P474U/P554W/P554U Installation Guide - PC Control Codes\", https://example.org/p474w, p.9\r\n"
    "[Option]\r\nOpen=02 00 00 00 00 02\r\nClose=02 01 00 00 00 03\r\nVideo=02 03 00 00 02 01 06 0E\r\n"
    "Rgb=02 03 00 00 02 01 01 09\r\nBaudRate=38400\r\nParity=0\r\n";

class CliPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running side by side out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("ccu-presets-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const char* build = std::getenv("CCU_BUILD_DIR");
    // Without CCU_BUILD_DIR the program is taken from the current folder; copy_file throws if it
    // is not there, so the test fails here.
    fs::copy_file(fs::path(build ? build : ".") / "ccu-cli", dir / "ccu-cli");
    Write(dir / "Prj232Code" / "NEC" / "P474W.ini", kP474W);
    // The same text under a second model gives the misspelt NEC/P474 two equally near names.
    Write(dir / "Prj232Code" / "NEC" / "P474U.ini", kP474W);
    Write(dir / "Prj232Code" / "Sony" / "VPL-HW.ini",
          "; Sony VPL-HW: codes from a driver\r\n[Option]\r\nOpen=A9 17 2E 00 00 00 3F 9A\r\nBaudRate=38400\r\nParity=2\r\n");
    sim::PtyServerOptions options;
    options.pacing = false;
    unit = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
    unit->Start();
  }
  void TearDown() override {
    unit.reset();
    fs::remove_all(dir);
  }
  ProgramResult Cli(std::vector<std::string> args) {
    // The language is fixed because the tests compare Chinese messages. These options go in front,
    // so args starts with the port option or the command.
    args.insert(args.begin(), {(dir / "ccu-cli").string(), "--lang", "zh"});
    return RunProgram(args);
  }
  fs::path dir;
  std::unique_ptr<sim::PtyServer> unit;
};

TEST_F(CliPresetsTest, CodesPresetSendsTheModelsCodesAndLinkInAnyLetterCase) {
  for (const char* name : {"NEC/P474W", "nec/p474w.ini", "日电/P474W"}) {
    SCOPED_TRACE(name);
    // Emptying the codes makes each spelling prove its own transfer; otherwise the first round's
    // codes would satisfy the later ones.
    unit->Modify([](sim::SimUnit& u) { u.codes = {}; });
    const ProgramResult r = Cli({"--port", unit->SlavePath(), "codes", "--preset", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("下载完毕"), std::string::npos) << r.err;
    const sim::SimUnit got = unit->Snapshot();
    EXPECT_EQ(got.codes.open, (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(got.codes.rgb, (std::vector<std::uint8_t>{0x02, 0x03, 0x00, 0x00, 0x02, 0x01, 0x01, 0x09}));
    EXPECT_EQ(got.baudCode, 3);    // 38400
    // The unit's parity numbers differ from the file's: Parity=0 arrives as 2, Parity=2 as 1.
    EXPECT_EQ(got.parityCode, 2);  // none
  }
}

TEST_F(CliPresetsTest, TheUsersOwnPresetComesFirst) {
  // Same maker and model as a shipped preset but other codes, so a single AA in the unit shows
  // which library was used.
  Write(dir / "UserPrj232Code" / "NEC" / "P474W.ini", "[Option]\r\nOpen=AA\r\nClose=BB\r\nVideo=\r\nRgb=\r\nBaudRate=9600\r\nParity=2\r\n");
  const ProgramResult r = Cli({"--port", unit->SlavePath(), "codes", "--preset", "NEC/P474W"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(unit->Snapshot().codes.open, (std::vector<std::uint8_t>{0xAA}));
  EXPECT_EQ(unit->Snapshot().parityCode, 1);  // even
}

TEST_F(CliPresetsTest, AnUnknownPresetSendsNothingAndNamesTheNearest) {
  const ProgramResult r = Cli({"--port", unit->SlavePath(), "codes", "--preset", "NEC/P474"});
  // Status 1 is a well-formed command that failed; a wrong command line gives 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("没有预设值 NEC/P474"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("最接近的：NEC/P474U, NEC/P474W"), std::string::npos) << r.err;
  EXPECT_EQ(unit->Snapshot().RequestCount(), 0u);
}

TEST_F(CliPresetsTest, PresetsListsBothLibrariesWithLinkAndSource) {
  // With no BaudRate or Parity in the file, the link column reads "- -".
  Write(dir / "UserPrj232Code" / "我的" / "教室 1.ini", "; 我的 教室 1: saved\r\n[Option]\r\nOpen=AA\r\n");
  const ProgramResult r = Cli({"presets"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so order counts: the user's preset first, then the shipped ones
  // by name.
  EXPECT_EQ(r.out,
            "我的/教室 1\t- -\tuser\t我的 教室 1: saved\n"
            "NEC/P474U\t38400 none\tshipped\tNEC P474W: \"NEC P474W/P474U/P554W/P554U Installation Guide - PC Control "
            "Codes\", https://example.org/p474w, p.9\n"
            "NEC/P474W\t38400 none\tshipped\tNEC P474W: \"NEC P474W/P474U/P554W/P554U Installation Guide - PC Control "
            "Codes\", https://example.org/p474w, p.9\n"
            "Sony/VPL-HW\t38400 even\tshipped\tSony VPL-HW: codes from a driver\n");

  const ProgramResult json = Cli({"presets", "--json"});
  EXPECT_EQ(json.status, 0);
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_TRUE(doc["ok"].toBool());
  const QJsonArray presets = doc["presets"].toArray();
  // An ASSERT, because the fixed indexes 3 and 0 below hold only for four entries.
  ASSERT_EQ(presets.size(), 4);
  const QJsonObject sony = presets[3].toObject();
  EXPECT_EQ(sony["maker"].toString(), "Sony");
  EXPECT_EQ(sony["model"].toString(), "VPL-HW");
  EXPECT_EQ(sony["parity"].toString(), "even");
  // The rate must be a JSON string: toString() on a number gives an empty string.
  EXPECT_EQ(sony["baud_rate"].toString(), "38400");
  EXPECT_FALSE(sony["user"].toBool());
  EXPECT_TRUE(presets[0].toObject()["user"].toBool());
}

TEST_F(CliPresetsTest, AManifestCodesCellTakesAPreset) {
  sim::PtyServerOptions options;
  options.pacing = false;
  sim::PtyServer other(sim::SimUnit{}, options);
  other.Start();
  Write(dir / "rooms.csv", "room,port,codes\nA," + unit->SlavePath() + ",preset:NEC/P474W\nB," + other.SlavePath() +
                               ",preset:Sony/VPL-H\n");
  const ProgramResult r = Cli({"batch", (dir / "rooms.csv").string()});
  // Room B's preset does not exist: the manifest is refused with its line before any unit is asked.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(unit->Snapshot().codes.open.size(), 0u);
  EXPECT_EQ(other.Snapshot().codes.open.size(), 0u);
  EXPECT_NE((r.out + r.err).find("第 3 行"), std::string::npos) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("没有预设值 Sony/VPL-H"), std::string::npos) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("Sony/VPL-HW"), std::string::npos);
  // With room B gone, room A's unchanged row goes through, so only B's preset had held it back.
  Write(dir / "rooms.csv", "room,port,codes\nA," + unit->SlavePath() + ",preset:NEC/P474W\n");
  EXPECT_EQ(Cli({"batch", (dir / "rooms.csv").string()}).status, 0);
  EXPECT_EQ(unit->Snapshot().codes.open, (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00, 0x00, 0x02}));
}

TEST_F(CliPresetsTest, PresetBelongsToCodesAloneAndInsteadOfAFile) {
  // In order: a file together with a preset, an empty preset name, a preset for another command,
  // an extra argument to `presets`, and a unit option for `presets`.
  const std::vector<std::vector<std::string>> wrong{
      {"--sim", "codes", "x.ini", "--preset", "NEC/P474W"},
      {"--sim", "codes", "--preset", ""},
      {"--sim", "read", "x.ini", "--preset", "NEC/P474W"},
      {"presets", "more"},
      {"--sim", "presets"},
  };
  for (const auto& args : wrong) {
    // Each row needs at least two arguments for this index.
    SCOPED_TRACE(args[1]);
    EXPECT_EQ(Cli(args).status, 2);
  }
}

}  // namespace
}  // namespace ccu::test
