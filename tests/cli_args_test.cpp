// ccu-cli's command line, option names and progress bar, without a unit.
#include <gtest/gtest.h>

#include <QStringList>
#include <set>
#include <string>

#include "cli/cli_args.h"
#include "cli/cli_texts.h"
#include "cli/option_names.h"
#include "cli/progress_bar.h"
#include "ops/notices.h"

namespace ccu::cli {
namespace {

// The command line's own words in English here; the language of a run has tests of its own.
ParsedArgs Parse(const std::string& line) {
  SetRunLanguage(NoticeLanguage::English);
  QStringList args{"ccu-cli"};
  // An empty line must add no argument at all, since splitting an empty string would still give
  // one empty item. Arguments are cut at single spaces without quoting, so no case here can hold
  // an argument with a space in it.
  if (!line.empty()) args += QString::fromStdString(line).split(' ');
  return ParseArgs(args);
}

struct UsageCase {
  const char* line;
  const char* why;  // part of the message
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// A refused line must leave no request, give the usage exit code and carry its reason in the text.
// The reason is matched as a substring, so the wording around it may change.
TEST_P(UsageErrors, ExitTwoWithTheReason) {
  const ParsedArgs parsed = Parse(GetParam().line);
  EXPECT_FALSE(parsed.request);
  EXPECT_EQ(parsed.exitCode, kExitUsage);
  EXPECT_NE(parsed.text.find(GetParam().why), std::string::npos) << parsed.text;
}

// Each line breaks one rule and keeps the rest valid: "erase a.ini --yes" already has its
// confirmation, so that just the FILE is wrong. Flags take 0 or 1, hence CheckBoxBuzzer=2 fails,
// and the delay does not accept 0. An unknown name close to a real one brings a suggestion, as
// Volume does with StoreVolume. "A,,B" has an empty room name in the middle.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrors,
    ::testing::Values(UsageCase{"", "no command"}, UsageCase{"--sim backup a.ini", "unknown command backup"},
                      UsageCase{"read a.ini", "either --port NAME or --sim"},
                      UsageCase{"--sim --port ttyS0 read a.ini", "either --port NAME or --sim"},
                      UsageCase{"--sim read", "read takes one FILE"},
                      UsageCase{"--sim read a.ini b.ini", "read takes one FILE"},
                      UsageCase{"--sim erase", "Add --yes"}, UsageCase{"--sim erase a.ini --yes", "no FILE"},
                      UsageCase{"--sim read a.ini --no-verify", "--no-verify belongs to download"},
                      UsageCase{"--sim codes c.ini --yes", "--yes belongs to erase"},
                      UsageCase{"--sim options CheckBoxBuzzer=2", "not an option value"},
                      UsageCase{"--sim options CloseSysDlyTime=0", "not an option value"},
                      UsageCase{"--sim options Volume=1", "unknown option Volume (did you mean StoreVolume)"},
                      UsageCase{"--sim options Colour=1", "not an option value"},
                      UsageCase{"--sim read a.ini --check", "--check belongs to batch"},
                      UsageCase{"--sim read a.ini --report r.json", "--report belongs to batch"},
                      UsageCase{"--sim read a.ini --only A", "--only belongs to batch"},
                      UsageCase{"batch m.csv --only A --failed-from r.json", "give --only or --failed-from"},
                      UsageCase{"batch m.csv --check --skip-matching", "--check writes nothing"},
                      UsageCase{"batch m.csv --only A,,B", "--only needs room names"},
                      UsageCase{"--sim options CheckBoxBuzzer", "not an option value"},
                      UsageCase{"ports --sim", "ports takes nothing more"}, UsageCase{"--sim --fast read a", "fast"}));

// Two lines are needed because --only excludes --failed-from and --check excludes --skip-matching,
// as the usage cases above pin.
TEST(CommandLine, ReadsTheBatchsReRunsAndChecks) {
  const ParsedArgs only = Parse("batch m.csv --only A104,B208 --report r.json --skip-matching");
  ASSERT_TRUE(only.request);
  EXPECT_EQ(only.request->only, (std::set<std::string>{"A104", "B208"}));
  EXPECT_EQ(only.request->report, "r.json");
  EXPECT_TRUE(only.request->skipMatching);
  EXPECT_FALSE(only.request->check);
  const ParsedArgs failed = Parse("batch m.csv --failed-from r.json --check --json");
  ASSERT_TRUE(failed.request);
  EXPECT_EQ(failed.request->failedFrom, "r.json");
  EXPECT_TRUE(failed.request->check);
  EXPECT_TRUE(failed.request->only.empty());
}

TEST(CommandLine, HelpNamesEveryBatchOption) {
  const ParsedArgs help = Parse("--help");
  for (const char* option : {"--check", "--skip-matching", "--only", "--failed-from", "--report", "--jobs"}) {
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
}

// Options may stand before or after the command and its FILE, as --sim does in the two read and
// download lines. Verification is on unless --no-verify turns it off.
TEST(CommandLine, ReadsEachCommand) {
  const ParsedArgs download = Parse("--port pts/3 download a.ini --no-verify");
  ASSERT_TRUE(download.request);
  EXPECT_EQ(download.request->command, Command::Download);
  EXPECT_EQ(download.request->port, "pts/3");
  EXPECT_EQ(download.request->file, "a.ini");
  EXPECT_FALSE(download.request->verify);
  EXPECT_FALSE(download.request->sim);

  const ParsedArgs read = Parse("read /tmp/x.ini --sim");
  ASSERT_TRUE(read.request);
  EXPECT_EQ(read.request->command, Command::Read);
  EXPECT_TRUE(read.request->sim);
  EXPECT_TRUE(Parse("--sim download a.ini").request->verify);

  const ParsedArgs erase = Parse("--port /dev/ttyUSB0 erase --yes");
  ASSERT_TRUE(erase.request);
  EXPECT_EQ(erase.request->command, Command::Erase);

  // Names match whatever the case of their ASCII letters, and a Chinese name works too. The
  // changes keep the order typed, and the delay stays 9 as typed; turning it into an index is left
  // to ApplyOptionChange.
  const ParsedArgs options = Parse("--sim options checkboxbuzzer=1 CloseSysDlyTime=9 开启IO检测开机=1");
  ASSERT_TRUE(options.request);
  EXPECT_EQ(options.request->changes,
            (std::vector<OptionChange>{{FlagBuzzer, 1}, {kDelay, 9}, {FlagIoCheckOpen, 1}}));

  // Listing ports needs neither --port nor --sim, unlike read.
  EXPECT_EQ(Parse("ports").request->command, Command::Ports);
}

TEST(CommandLine, HelpListsEveryOptionName) {
  const ParsedArgs help = Parse("--help");
  EXPECT_FALSE(help.request);
  EXPECT_EQ(help.exitCode, kExitDone);
  // Walking the table itself means that a name added to kOptionNames must also appear in the help.
  for (const OptionName& o : kOptionNames) EXPECT_NE(help.text.find(o.name), std::string::npos) << o.name;
}

// The state holds the delay as an index from zero while the text counts from one: typing 2
// replaces index 4 by 1, and FormatOptions prints 2 again.
TEST(OptionNames, ChangesTheNamedValuesAndPrintsTheBlockInOrder) {
  OptionsState state;
  state.delayIndex = 4;
  ApplyOptionChange(*ParseOptionChange("CheckBox3=1"), state);
  ApplyOptionChange(*ParseOptionChange("CloseSysDlyTime=2"), state);
  EXPECT_EQ(state.delayIndex, 1);
  EXPECT_TRUE(state.flags[FlagPrjCloseIrTwice]);
  const std::string text = FormatOptions(state);
  // The inner find stops at the first newline and the outer one at the second, so the substring is
  // exactly the first two lines.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "CloseSysDlyTime=2\nCheckBoxScreenAutoDown=0\n");
  // The newline in front ties the match to the start of a line.
  EXPECT_NE(text.find("\nCheckBox3=1\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);
}

// The second argument is the bar's width in cells: 50 percent of 10 fills 5. The number is padded
// to three places, so the text keeps its length, and 140 and -3 are drawn as 100 and 0.
TEST(ProgressBarText, FillsInProportionAndKeepsWithinRange) {
  EXPECT_EQ(RenderProgress(0, 10), "[..........]   0%");
  EXPECT_EQ(RenderProgress(50, 10), "[#####.....]  50%");
  EXPECT_EQ(RenderProgress(100, 10), "[##########] 100%");
  EXPECT_EQ(RenderProgress(140, 10), RenderProgress(100, 10));
  EXPECT_EQ(RenderProgress(-3, 10), RenderProgress(0, 10));
}

}  // namespace
}  // namespace ccu::cli
