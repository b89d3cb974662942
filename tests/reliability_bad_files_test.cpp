// Bad files: Config.ini, imported code sets and model files that are binary junk, empty, huge
// (10 MB, a 1 MB line), with NUL bytes, a BOM, CR-only line ends, invalid GBK, UTF-16, duplicate
// sections and keys, or broken headers. The start-up load, the import and the model reader give the
// defaults or what they can read; a later write loses none of the lines it did not change; the real
// program starts on each of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "config/config_ini.h"
#include "config/preset_library.h"
#include "config/text_codec.h"
#include "support/file_bytes.h"
#include "support/memory_images.h"
#include "support/processes.h"
#include "support/reliability_process.h"
#include "support/temp_dir.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

const std::string kGbkCaption = "\xD6\xD0\xBF\xD8";          // 中控
const std::string kUtf8Caption = "\xE4\xB8\xAD\xE6\x8E\xA7";  // 中控
const std::string kReplacement = "\xEF\xBF\xBD";             // U+FFFD

// A literal with its NUL bytes.
template <std::size_t N>
std::string Bin(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::string Junk(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

std::string Huge() {
  std::string s;
  s.reserve(10 * 1024 * 1024 + 100);
  for (int i = 0; s.size() < 10 * 1024 * 1024; ++i) {
    s += "[Filler" + std::to_string(i) + "]\r\nKey=" + std::string(200, 'x') + "\r\n";
  }
  return s + "[COM]\r\nCOM=COM7\r\n[Option]\r\nOpen=A5\r\n";
}

std::string Utf16Le(std::string_view ascii) {
  std::string s = "\xFF\xFE";
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}

struct BadFile {
  const char* name;
  std::function<std::string()> bytes;
  // What the start-up load must give.
  std::string com = "COM1";
  std::string caption = "中控";
  CodeSet codes{"0", "0", "0", "0", "9600", "无校验"};
};
void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

std::vector<BadFile> BadFiles() {
  const std::string megaCode = [] {
    std::string s;
    while (s.size() < 1024 * 1024) s += "A5 ";
    return s;
  }();
  return {
      {"Empty", [] { return std::string(); }},
      {"BinaryJunk", [] { return Junk(64 * 1024, 7); }},
      {"Huge", Huge, "COM7", "中控", {"A5", "0", "0", "0", "9600", "无校验"}},
      {"OneMegabyteLine",
       [megaCode] { return "[Option]\r\nOpen=" + megaCode + "\r\nClose=B6\r\n"; },
       "COM1", "中控", {megaCode, "B6", "0", "0", "9600", "无校验"}},
      {"NulBytes",
       [] { return Bin("[COM]\r\nCOM=CO\0M3\r\n[Option]\r\nOpen=06\0 14\r\nClose=B6\r\n"); },
       Bin("CO\0M3"), "中控", {Bin("06\0 14"), "B6", "0", "0", "9600", "无校验"}},
      {"Utf8WithBom",
       [] { return "\xEF\xBB\xBF[Opt]\r\nCaption=" + kUtf8Caption + "\r\n[Option]\r\nParity=偶校验\r\nRgb=0D\r\n"; },
       "COM1", "中控", {"0", "0", "0", "0D", "9600", "偶校验"}},
      {"CrOnlyLineEnds",
       [] { return std::string("[COM]\rCOM=COM4\r[Option]\rOpen=A5\rParity=1\r"); },
       "COM4", "中控", {"A5", "0", "0", "0", "9600", "奇校验"}},
      {"InvalidGbk",
       [] { return std::string("[Opt]\r\nCaption=\xD6\xFF\r\n[Option]\r\nOpen=\xFF\xFE\r\nVideo=A5\r\nClose=\x81"); },
       "COM1", kReplacement + kReplacement, {kReplacement + kReplacement, kReplacement, "A5", "0", "9600", "无校验"}},
      {"DuplicateSectionsAndKeys",
       [] { return std::string("[Option]\r\nOpen=first\r\nOPEN=second\r\n[OPTION]\r\nClose=other\r\n[com]\r\nCOM=COM5\r\n[COM]\r\nCOM=COM6\r\n"); },
       "COM5", "中控", {"first", "0", "0", "0", "9600", "无校验"}},
      {"Utf16", [] { return Utf16Le("[COM]\r\nCOM=COM8\r\n[Option]\r\nOpen=A5\r\n"); },
       "COM8", "中控", {"A5", "0", "0", "0", "9600", "无校验"}},
      {"Utf16OddLength", [] { return Utf16Le("[COM]\r\nCOM=COM8\r\n[Option]\r\nOpen=A5") + "\x42"; },
       "COM8", "中控", {"A5", "0", "0", "0", "9600", "无校验"}},
      // Unpaired surrogates (D800, DC00), a NUL unit and an odd byte after a big-endian mark.
      {"Utf16BeGarbage", [] { return std::string("\xFE\xFF\xD8\x00\x00\x5B\xDC\x00\x00\x00\x00\x0D\x12", 13); }},
      {"BrokenHeaders",
       [] { return std::string("=\r\n[\r\n]\r\n[]\r\n=x\r\n[Option\r\nOpen=A5\r\n[ Option ] tail\r\nClose=B6\r\n"); },
       "COM1", "中控", {"0", "B6", "0", "0", "9600", "无校验"}},
  };
}

// Lines with their line ends.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (end < bytes.size()) end += (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

bool IsKeyLine(std::string_view line, const std::vector<std::string>& keys) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string name(line.substr(0, eq));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
  for (const std::string& k : keys) {
    if (name.size() == k.size() && std::equal(name.begin(), name.end(), k.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return true;
    }
  }
  return false;
}

// Every old line that is not a line of one of the written keys is still there, in order and byte
// for byte (the last may have gained the line end it lacked).
// A UTF-16 file is compared as its text; an odd byte at its end belongs to no character and stays last.
std::string AsText(const std::string& bytes) {
  const TextEncoding encoding = DetectEncoding(bytes);
  if (encoding != TextEncoding::Utf16Le && encoding != TextEncoding::Utf16Be) return bytes;
  return DecodeText(std::string_view(bytes).substr(2, (bytes.size() - 2) & ~std::size_t{1}), encoding);
}

void ExpectOtherLinesKept(const std::string& before, const std::string& after, const std::vector<std::string>& written) {
  if (before.size() % 2 == 1 && AsText(before) != before) {
    ASSERT_EQ(after.size() % 2, 1u);
    EXPECT_EQ(after.back(), before.back());
  }
  const std::string beforeText = AsText(before), afterText = AsText(after);
  const auto a = Lines(beforeText);
  const auto b = Lines(afterText);
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsKeyLine(a[i], written)) continue;
    const bool last = i + 1 == a.size();
    while (j < b.size() && !(b[j] == a[i] || (last && b[j].substr(0, a[i].size()) == a[i]))) ++j;
    ASSERT_LT(j, b.size()) << "old line " << i << " is gone: " << std::string(a[i].substr(0, 80));
    ++j;
  }
}

class BadFileTest : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    config = (dir / "Config.ini").string();
    original = GetParam().bytes();
    std::ofstream(config, std::ios::binary) << original;
  }
  TempDir folder{"ccu-badfile"};
  fs::path dir{folder.path()};
  std::string config;
  std::string original;
};

TEST_P(BadFileTest, StartUpLoadGivesDefaultsOrWhatItCanRead) {
  const BadFile& f = GetParam();
  StartupSettings s;
  ASSERT_NO_THROW(s = ConfigIni(config).LoadStartupSettings());
  EXPECT_EQ(s.comName, f.com);
  EXPECT_EQ(s.caption, f.caption);
  EXPECT_EQ(s.codes, f.codes);
  ExpectOtherLinesKept(original, ReadFileBytes(config), {"Caption"});

  // A later write, the import's save, loses nothing else either.
  const std::string afterLoad = ReadFileBytes(config);
  ASSERT_FALSE(ConfigIni(config).SaveInfoToIniFile("COM9", "4800", "偶校验", "/home/x/codes.ini"));
  ExpectOtherLinesKept(afterLoad, ReadFileBytes(config), {"COM", "BaudRate", "Parity", "PreFile"});
  const StartupSettings again = ConfigIni(config).LoadStartupSettings();
  EXPECT_EQ(again.codes, f.codes);
  EXPECT_EQ(again.caption, f.caption);
}

TEST_P(BadFileTest, ImportAndModelReaderGiveDefaultsOrWhatTheyCanRead) {
  const BadFile& f = GetParam();
  EXPECT_EQ(ReadInfoFromIniFile(config), f.codes);
  const PresetFields model = ReadModelFile(config);
  EXPECT_EQ(model.open, f.codes.open);
  EXPECT_EQ(model.close, f.codes.close);
  EXPECT_EQ(model.video, f.codes.video);
  EXPECT_EQ(model.rgb, f.codes.rgb);
  EXPECT_EQ(model.baudRate, f.codes.baudRate);
  EXPECT_EQ(ReadFileBytes(config), original);  // reading writes nothing
}

// The real program starts on it (under the offscreen platform, the screenshot taken) and changes
// nothing in the file but the caption it may add.
TEST_P(BadFileTest, TheProgramStarts) {
  const fs::path tool = dir / "ccu-config";
  fs::copy_file(BuildDir() / "ccu-config", tool);
  const auto t0 = std::chrono::steady_clock::now();
  ChildProcess run({tool.string(), "--screenshot", (dir / "shot.png").string()}, {"QT_QPA_PLATFORM=offscreen"}, true);
  const std::string output = run.Output(std::chrono::seconds(60));
  const auto status = run.WaitAtMost(std::chrono::seconds(60));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  std::printf("[ start    ] %s: %lld ms\n", GetParam().name, static_cast<long long>(ms.count()));
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(fs::exists(dir / "shot.png"));
  ExpectOtherLinesKept(original, ReadFileBytes(config), {"Caption"});
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& p) { return std::string(p.param.name); });

// A folder where Config.ini should be: nothing to read, and the start-up write cannot be done, so
// the start ends with the error, as for any failed start-up write.
TEST(BadFileFolder, ConfigIniThatIsAFolderEndsTheStartWithTheError) {
  const TempDir folder("ccu-badfile");
  const fs::path& dir = folder.path();
  fs::create_directory(dir / "Config.ini");
  EXPECT_THROW(ConfigIni((dir / "Config.ini").string()).LoadStartupSettings(), IniWriteError);
  EXPECT_EQ(ReadInfoFromIniFile((dir / "Config.ini").string()), (CodeSet{"0", "0", "0", "0", "9600", "无校验"}));

  fs::copy_file(BuildDir() / "ccu-config", dir / "ccu-config");
  ChildProcess run({(dir / "ccu-config").string(), "--screenshot", (dir / "shot.png").string()},
                   {"QT_QPA_PLATFORM=offscreen"}, true);
  const std::string output = run.Output(std::chrono::seconds(60));
  EXPECT_EQ(run.WaitAtMost(std::chrono::seconds(60)), 1) << output;
  EXPECT_NE(output.find("Unable to write to " + (dir / "Config.ini").string()), std::string::npos) << output;
  EXPECT_TRUE(fs::is_directory(dir / "Config.ini"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A Config.ini far larger than any real one (sparse: 20 GB that take no disk) is refused before it
// is read, so the start neither freezes nor runs out of memory: it says which file and how large,
// and ends with 1. The file stays as it was.
TEST(BadFileHuge, AHugeConfigIniEndsTheStartWithItsNameAndSize) {
  const TempDir folder("ccu-badfile");
  const fs::path& dir = folder.path();
  const fs::path config = dir / "Config.ini";
  std::ofstream(config, std::ios::binary) << "[Opt]\r\nCaption=x\r\n";
  std::error_code ec;
  fs::resize_file(config, 20ull << 30, ec);
  if (ec) GTEST_SKIP() << "no 20 GB file here: " << ec.message();
  fs::copy_file(BuildDir() / "ccu-config", dir / "ccu-config");
  const auto started = std::chrono::steady_clock::now();
  ChildProcess run({(dir / "ccu-config").string(), "--screenshot", (dir / "shot.png").string()},
                   {"QT_QPA_PLATFORM=offscreen"}, true);
  const std::string output = run.Output(std::chrono::seconds(60));
  EXPECT_EQ(run.WaitAtMost(std::chrono::seconds(60)), 1) << output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "it read the file";
  EXPECT_NE(output.find("cannot read " + config.string() +
                        ": 21474836480 bytes, more than the 16 MB a file of this tool can have"),
            std::string::npos)
      << output;
  EXPECT_EQ(fs::file_size(config), 20ull << 30);
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

// What a kill left in backups/ goes at the next start; a staging file of a program that still runs
// (another copy writing its backup) stays.
TEST(StartCleanUp, StagingFilesOfEndedProgramsGoThoseOfRunningOnesStay) {
  const TempDir folder("ccu-badfile");
  const fs::path& dir = folder.path();
  std::ofstream(dir / "Config.ini", std::ios::binary) << "[Opt]\r\nCaption=x\r\n";
  fs::create_directories(dir / "backups");
  const RunningProcess running;
  const std::string ended = ".pending-" + std::to_string(EndedProcessId()) + "-0-2026-12-24_14-05-09.ini";
  const std::string live = ".pending-" + std::to_string(running.Id()) + "-0-2026-12-24_14-05-09.ini";
  for (const std::string& name : {ended, live, std::string("2026-12-24_14-05-09_kept.ini")}) {
    std::ofstream(dir / "backups" / name, std::ios::binary) << "[McuData]\r\n0=x\r\n";
  }
  fs::copy_file(BuildDir() / "ccu-config", dir / "ccu-config");
  ChildProcess run({(dir / "ccu-config").string(), "--screenshot", (dir / "shot.png").string()},
                   {"QT_QPA_PLATFORM=offscreen"}, true);
  const std::string output = run.Output(std::chrono::seconds(60));
  EXPECT_EQ(run.WaitAtMost(std::chrono::seconds(60)), 0) << output;
  EXPECT_FALSE(fs::exists(dir / "backups" / ended));
  EXPECT_TRUE(fs::exists(dir / "backups" / live));
  EXPECT_TRUE(fs::exists(dir / "backups" / "2026-12-24_14-05-09_kept.ini"));
}

}  // namespace
}  // namespace ccu::test
