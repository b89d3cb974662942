// ccu-cli batch run from another folder than the manifest's, and a manifest whose files are not all
// good: the paths are the manifest's, and a bad row stops the run before any unit is asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

std::string Cli() {
  const char* dir = std::getenv("CCU_BUILD_DIR");
  return (dir ? std::string(dir) : std::string(".")) + "/ccu-cli";
}

class ManifestRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ofstream makes no folders and Write does not check that it opened, so the folders have to
    // exist before the first Write.
    fs::create_directories(dir.path() / "site" / "sets");
    Write("site/sets/codes.ini", "[Option]\r\nOpen=A5 01\r\nClose=B6\r\nVideo=0D\r\nRgb=0E\r\nBaudRate=19200\r\nParity=2\r\n");
  }
  // Binary mode keeps the \r\n as given. The stream is a temporary that closes at the end of the
  // statement, so the file is complete before ccu-cli reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir.Path(name), std::ios::binary) << text; }
  // The returned reference stays good when more units are added: a growing vector moves the
  // pointers, not the servers they own.
  sim::PtyServer& AddUnit() {
    sim::PtyServerOptions options;
    options.pacing = false;
    units.push_back(std::make_unique<sim::PtyServer>(sim::SimUnit{}, options));
    units.back()->Start();
    return *units.back();
  }
  // ccu-cli with / as its current folder.
  ProgramResult RunFromRoot(const std::vector<std::string>& args) {
    // After cd, relative paths are looked up from /. exec puts ccu-cli in the shell's place, so
    // the status that comes back is its own. Single quotes protect spaces, but an argument may not
    // itself hold a single quote.
    std::string command = "cd / && exec '" + Cli() + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return RunProgram({"/bin/sh", "-c", command});
  }
  TempDir dir{"ccu-manifest-run"};
  std::vector<std::unique_ptr<sim::PtyServer>> units;
};

TEST_F(ManifestRunTest, RelativePathsFromRootLandBesideTheManifest) {
  sim::PtyServer& a = AddUnit();
  sim::PtyServer& b = AddUnit();
  Write("site/rooms.csv", "room,port,backup,codes\nA101," + a.SlavePath() + ",backups,sets/codes.ini\nA102," +
                              b.SlavePath() + ",backups,sets/codes.ini\n");
  const ProgramResult run = RunFromRoot({"--lang", "en", "batch", dir.Path("site/rooms.csv")});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  int backups = 0;
  // Both rows name one folder, so two files show that neither backup replaced the other.
  for (const auto& e : fs::directory_iterator(dir.path() / "site" / "backups")) backups += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(backups, 2);
  // This is where "backups" would land if it were taken from the current folder.
  EXPECT_FALSE(fs::exists("/backups"));
  // "Open=A5 01" in codes.ini is hex text and reaches the unit as these two bytes.
  EXPECT_EQ(a.Snapshot().codes.open, (std::vector<std::uint8_t>{0xA5, 0x01}));
  EXPECT_EQ(b.Snapshot().codes.open, (std::vector<std::uint8_t>{0xA5, 0x01}));
}

TEST_F(ManifestRunTest, AMissingOrBadFileIsRefusedWithItsLineAndNothingIsSent) {
  sim::PtyServer& a = AddUnit();
  sim::PtyServer& b = AddUnit();
  sim::PtyServer& c = AddUnit();
  // X and Y are not hex digits, so the power-on code cannot be read.
  Write("site/bad.ini", "[Option]\r\nOpen=XY\r\n");
  Write("site/rooms.csv", "room,port,backup,codes,options\nA101," + a.SlavePath() + ",backups,sets/codes.ini,\nA102," +
                              b.SlavePath() + ",backups,sets/missing.ini,\nA103," + c.SlavePath() +
                              ",backups,bad.ini,CheckBoxBuzer=1\n");
  const ProgramResult run = RunFromRoot({"--lang", "en", "batch", dir.Path("site/rooms.csv")});
  EXPECT_EQ(run.status, 1);
  const std::string site = (dir.path() / "site").string();
  EXPECT_NE(run.err.find("line 3: " + site + "/sets/missing.ini: no such file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 4: " + site + "/bad.ini: Bad data: check the power-on code"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 4: unknown option CheckBoxBuzer (did you mean CheckBoxBuzzer)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was sent to any unit"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // A script reads each problem's line, file and kind.
  const ProgramResult json = RunFromRoot({"--lang", "en", "batch", dir.Path("site/rooms.csv"), "--json"});
  EXPECT_EQ(json.status, 1);
  // These are matched as raw text, including the single space after the colon, so a change in the
  // JSON's layout fails here too.
  for (const std::string& kind : std::vector<std::string>{"\"reason_kind\": \"file_not_found\"", "\"reason_kind\": \"bad_code_text\"",
                                  "\"reason_kind\": \"unknown_option\"", "\"line\": 3", "\"line\": 4",
                                  "\"file\": \"" + site + "/sets/missing.ini\""}) {
    EXPECT_NE(json.out.find(kind), std::string::npos) << kind << "\n" << json.out;
  }
  // Counts requests over both runs, and also for A101: one bad row holds back the good ones.
  for (const auto& unit : units) EXPECT_EQ(unit->Snapshot().RequestCount(), 0u);
}

}  // namespace
}  // namespace ccu::test
