// The cause of a failure as every surface gets it: each kind of failure, as the devices and the
// config layer report it, gives a box whose detail names the port or file, the reason and a hint,
// and the structured cause ccu-cli and --json render; the hints as the machine calls for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "config/file_names.h"
#include "ops/cause.h"
#include "ops/notices.h"
#include "support/placeholders.h"

namespace ccu::test {
namespace {

constexpr NoticeLanguage kZh = NoticeLanguage::Chinese;
constexpr NoticeLanguage kEn = NoticeLanguage::English;

Outcome OpenFailed(const std::string& port, PortFailure failure) {
  Outcome o = Ended(Operation::PortOpen, OutcomeKind::PortOpenFailed);
  o.port = port;
  o.portFailure = std::move(failure);
  return o;
}

Outcome FileFailedWith(FileFailureKind kind, FileAccess access, const std::string& path, long code = 0,
                       const std::string& system = "") {
  FileFailure f = MakeFileFailure(kind, path, access);
  f.systemCode = code;
  f.systemText = system;
  return FileFailed(Operation::Download, f);
}

struct KindCase {
  const char* name;
  Outcome outcome;
  const char* box;         // the box's text
  const char* reasonKind;  // --json "reason_kind"
  std::string where;       // the port or file the detail names
  std::string reason;      // in the reason line
  std::string hint;        // a word of the hint
  int chunk = -1;
  const char* fault = "";
  std::string windowsHint = {};  // where Windows' hint says another thing
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

Outcome BadChunk() {
  Outcome o = Ended(Operation::Read, OutcomeKind::BadReply);
  o.port = "ttyUSB0";
  o.fault = ReplyFault::ChunkChecksum;
  o.chunk = 20;
  return o;
}

Outcome SilentUnit() {
  Outcome o = Ended(Operation::Read, OutcomeKind::TimedOut);
  o.port = "COM3";
  o.chunk = 41;
  return o;
}

const KindCase kKinds[] = {
    {"MissingPort", OpenFailed("ttyUSB0", {PortFailureKind::NotFound, ENOENT, "No such file or directory", "ttyUSB0"}),
     "串口打开错误", "not_found", "串口：ttyUSB0", "找不到这个串口（No such file or directory）", "USB 转串口线"},
    {"MissingComPort", OpenFailed("COM7", {PortFailureKind::NotFound, 2, "系统找不到指定的文件。", "COM7"}),
     "串口打开错误", "not_found", "串口：COM7", "找不到这个串口（系统找不到指定的文件。）", "串口名有误", -1, "",
     "COM 号有误"},
    {"RefusedNetworkPort",
     OpenFailed("rfc2217://10.0.0.5:4001", {PortFailureKind::Refused, 1, "Connection refused", "10.0.0.5:4001"}),
     "串口打开错误", "refused", "串口：rfc2217://10.0.0.5:4001", "设备服务器拒绝了连接（Connection refused）",
     "端口号"},
    {"PortWithoutPermission",
     OpenFailed("ttyS0", {PortFailureKind::PermissionDenied, EACCES, "Permission denied", "ttyS0"}), "串口打开错误",
     "permission_denied", "串口：ttyS0", "没有使用这个串口的权限（Permission denied）", "用户组", -1, "", "管理员"},
    {"BusyPort", OpenFailed("ttyACM0", {PortFailureKind::Busy, EBUSY, "Device or resource busy", "ttyACM0"}),
     "串口打开错误", "busy", "串口：ttyACM0", "串口正被其他程序占用（Device or resource busy）", "ModemManager", -1, "",
     "串口调试工具"},
    {"UnreadableFile",
     FileFailedWith(FileFailureKind::PermissionDenied, FileAccess::Read, "/home/a/image.ini", EACCES,
                    "Permission denied"),
     "无法读取 /home/a/image.ini：没有权限（Permission denied）", "file_permission_denied", "文件：/home/a/image.ini",
     "没有权限（Permission denied）", "复制到自己的文件夹"},
    {"FolderGivenAsFile", FileFailedWith(FileFailureKind::IsFolder, FileAccess::Read, "/home/a/backups"),
     "无法读取 /home/a/backups：是一个文件夹", "is_folder", "文件：/home/a/backups", "是一个文件夹",
     "选择其中的一个文件"},
    {"FullDisk", FileFailedWith(FileFailureKind::NoSpace, FileAccess::Write, "/media/usb/Config.ini", ENOSPC,
                                "No space left on device"),
     "Unable to write to /media/usb/Config.ini", "no_space", "文件：/media/usb/Config.ini",
     "磁盘已满（No space left on device）", "其他磁盘"},
    {"BadChunk", BadChunk(), "出错", "bad_reply", "串口：ttyUSB0", "第 20 块的校验和不对", "串口线", 20,
     "chunk_checksum"},
    {"SilentUnit", SilentUnit(), "设备未连接", "no_answer", "串口：COM3", "中控没有应答，停在第 41 块", "RS-232", 41},
};

class FailureKinds : public ::testing::TestWithParam<KindCase> {};

// The window's box: its text as ever, and below it the port or file, the reason and the hint.
TEST_P(FailureKinds, TheBoxNamesWhereWhyAndWhatToDo) {
  const KindCase& c = GetParam();
  const std::vector<Notice> boxes = NoticesFor(c.outcome, NoticeLanguage::Chinese);
  ASSERT_FALSE(boxes.empty());
  const Notice& box = boxes.front();
  // On Windows a path shows as Explorer shows it, and the hints are Windows' own.
  const bool windows = FactsOfThisHost(c.outcome).windows;
  const auto shown = [&](std::string text) {
    if (windows && c.outcome.kind == OutcomeKind::FileError) std::replace(text.begin(), text.end(), '/', '\\');
    return text;
  };
  EXPECT_EQ(box.text, shown(c.box));
  const std::string& detail = box.detail;
  EXPECT_EQ(detail.rfind(shown(c.where) + "\n", 0), 0u) << detail;
  EXPECT_NE(detail.find("原因：" + c.reason + "\n"), std::string::npos) << detail;
  const std::string& hint = windows && !c.windowsHint.empty() ? c.windowsHint : c.hint;
  EXPECT_NE(detail.find(hint), std::string::npos) << detail;
}

// What ccu-cli's lines, a batch room's explanation and --json are made from.
TEST_P(FailureKinds, TheStructuredCauseCarriesTheSame) {
  const KindCase& c = GetParam();
  const auto cause = CauseOf(c.outcome, kZh, HostFacts{});
  ASSERT_TRUE(cause.has_value());
  EXPECT_EQ(cause->reasonKind, c.reasonKind);
  EXPECT_EQ(ReasonLine(*cause, kZh), c.reason);
  EXPECT_NE(cause->hint.find(c.hint), std::string::npos) << cause->hint;
  EXPECT_EQ((cause->port.empty() ? "文件：" + cause->file : "串口：" + cause->port), c.where);
  EXPECT_EQ(cause->chunk, c.chunk);
  EXPECT_EQ(cause->fault, c.fault);
  // The other language has its own words for all but the system's.
  const auto en = CauseOf(c.outcome, kEn, HostFacts{});
  ASSERT_TRUE(en.has_value());
  EXPECT_EQ(en->reasonKind, cause->reasonKind);
  EXPECT_NE(en->reason, cause->reason);
  EXPECT_NE(en->hint, cause->hint);
  EXPECT_EQ(en->systemText, cause->systemText);
}

INSTANTIATE_TEST_SUITE_P(Table, FailureKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.name); });

// A Chinese box says the kind of failure in Chinese; the system's words only follow in brackets.
TEST(Cause, AChineseReadBoxLeavesNoEnglishAlone) {
  FileFailure io = MakeFileFailure(FileFailureKind::Other, "/proc/self/mem", FileAccess::Read);
  io.systemCode = EIO;
  io.systemText = "Input/output error";
  FileFailure huge = MakeFileFailure(FileFailureKind::TooLarge, "/home/a/big.ini", FileAccess::Read, 17825792);
  const std::string path = ShownPath("/proc/self/mem");
  EXPECT_EQ(FileFailureText(io, kZh), "无法读取 " + path + "：出错（Input/output error）");
  EXPECT_EQ(FileFailureText(huge, kZh), "无法读取 " + ShownPath("/home/a/big.ini") + "：17825792 字节，超过本程序文件的上限 16 MB");
  // English keeps its own line, and a write its own words in both.
  EXPECT_EQ(FileFailureText(io, kEn), "cannot read " + path + ": Input/output error");
  const FileFailure unwritable = MakeFileFailure(FileFailureKind::PermissionDenied, "/etc/Config.ini", FileAccess::Write);
  EXPECT_EQ(FileFailureText(unwritable, kEn), "Unable to write to " + ShownPath("/etc/Config.ini"));
  EXPECT_EQ(FileFailureText(unwritable, kZh), "Unable to write to " + ShownPath("/etc/Config.ini"));
}

// A failure of no known kind on a Chinese system: an English box leaves out the system's words,
// and says in English what the code means rather than only "failed".
TEST(Cause, AnEnglishBoxSaysInEnglishWhatAnUnknownFailureWas) {
#ifdef _WIN32
  const long code = 1117;  // ERROR_IO_DEVICE
#else
  const long code = EIO;
#endif
  const Outcome file = FileFailedWith(FileFailureKind::Other, FileAccess::Read, "/dev/x", code, "输入/输出错误");
  Outcome port = OpenFailed("ttyS1", {PortFailureKind::Other, code, "输入/输出错误", "ttyS1"});
  for (const Outcome& o : {file, port}) {
    const auto en = CauseOf(o, kEn, HostFacts{});
    ASSERT_TRUE(en.has_value());
    const std::string line = ReasonLine(*en, kEn);
    EXPECT_NE(line.find(" ("), std::string::npos) << line;
    EXPECT_NE(line.find("error"), std::string::npos) << line;  // "Input/output error", "I/O device error"
    EXPECT_EQ(CauseDetail(*en, kEn).find("输入"), std::string::npos);
    // The Chinese box keeps the system's own words.
    EXPECT_NE(ReasonLine(*CauseOf(o, kZh, HostFacts{}), kZh).find("（输入/输出错误）"), std::string::npos);
  }
  // A code without a system text on an English box names the code, not only the kind.
  FileFailure bare = MakeFileFailure(FileFailureKind::Other, "/dev/x", FileAccess::Read);
  bare.systemCode = code;
  bare.systemText = "输入/输出错误";
  EXPECT_NE(FileFailureText(bare, kEn).find("error"), std::string::npos) << FileFailureText(bare, kEn);
}

// A folder where a file belongs: the hint fits a file the user chose as well as a Config.ini or
// a preset that is a folder, read or written.
TEST(Cause, AFolderHintFitsEveryFileItStandsFor) {
  for (const NoticeLanguage language : {kZh, kEn}) {
    for (const FileAccess access : {FileAccess::Read, FileAccess::Write}) {
      const std::string hint =
          FileFailureHint(MakeFileFailure(FileFailureKind::IsFolder, "Config.ini", access), language, HostFacts{});
      EXPECT_NE(hint.find("Config.ini"), std::string::npos) << hint;
      EXPECT_NE(hint.find(language == kZh ? "改名" : "rename"), std::string::npos) << hint;
      EXPECT_NE(hint.find(language == kZh ? "选择其中的一个文件" : "choose a file in it"), std::string::npos) << hint;
    }
  }
}

TEST(Cause, ASuccessHasNone) {
  EXPECT_FALSE(CauseOf(Ended(Operation::Read, OutcomeKind::Done), kZh, HostFacts{}).has_value());
}

// Every kind has its words and a hint in both languages, on either system, local or networked.
TEST(Cause, EveryKindHasWordsAndAHintEverywhere) {
  for (int k = 0; k <= static_cast<int>(PortFailureKind::Other); ++k) {
    const auto kind = static_cast<PortFailureKind>(k);
    for (const NoticeLanguage language : {kZh, kEn}) {
      EXPECT_FALSE(PortFailureWords(kind, language).empty()) << k;
      for (const bool windows : {false, true}) {
        for (const bool network : {false, true}) {
          HostFacts host;
          host.windows = windows;
          EXPECT_FALSE(PortFailureHint({kind, 0, "", "x"}, network, language, host).empty()) << k;
        }
      }
    }
  }
  for (int k = 0; k <= static_cast<int>(FileFailureKind::Other); ++k) {
    const auto kind = static_cast<FileFailureKind>(k);
    for (const NoticeLanguage language : {kZh, kEn}) {
      EXPECT_FALSE(FileFailureWords(kind, language).empty()) << k;
      for (const FileAccess access : {FileAccess::Read, FileAccess::Write}) {
        for (const bool windows : {false, true}) {
          HostFacts host;
          host.windows = windows;
          EXPECT_FALSE(FileFailureHint(MakeFileFailure(kind, "f", access), language, host).empty()) << k;
        }
      }
    }
  }
}

// A busy port names what usually holds one where the user is: Linux's services, or Windows'
// other programs, which have no ModemManager.
TEST(Cause, ABusyPortNamesWhatUsuallyHoldsIt) {
  const PortFailure busy{PortFailureKind::Busy, 0, "", "ttyUSB0"};
  HostFacts linuxHost;
  HostFacts windows;
  windows.windows = true;
  const std::string onLinux = PortFailureHint(busy, false, kEn, linuxHost);
  const std::string onWindows = PortFailureHint(busy, false, kEn, windows);
  for (const char* name : {"ModemManager", "brltty", "another copy"}) {
    EXPECT_NE(onLinux.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(onWindows.find("ModemManager"), std::string::npos);
  EXPECT_NE(onWindows.find("another copy of this tool"), std::string::npos) << onWindows;
}

struct AccessCase {
  const char* name;
  PortAccess access;
  std::vector<std::string> says;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class PermissionHints : public ::testing::TestWithParam<AccessCase> {};

// A port the user may not open: the device's real group and mode and the user's name, and what
// to do for the user's standing with that group.
TEST_P(PermissionHints, NameTheGroupTheModeAndTheUser) {
  HostFacts host;
  host.access = GetParam().access;
  const Outcome o = OpenFailed("ttyUSB0", {PortFailureKind::PermissionDenied, EACCES, "Permission denied", "ttyUSB0"});
  const auto cause = CauseOf(o, kEn, host);
  ASSERT_TRUE(cause.has_value());
  for (const std::string& word : GetParam().says) {
    EXPECT_NE(cause->hint.find(word), std::string::npos) << word << " in " << cause->hint;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Standing, PermissionHints,
    ::testing::Values(
        AccessCase{"NotInTheGroup",
                   {true, "/dev/ttyUSB0", "uucp", 0660, "anna", false, false},
                   {"/dev/ttyUSB0", "group uucp", "mode 0660", "usermod -aG uucp anna", "log in again"}},
        AccessCase{"InTheGroupNotYetInThisLogin",
                   {true, "/dev/ttyUSB0", "dialout", 0660, "anna", true, false},
                   {"dialout", "anna is in it already", "log out and in again"}},
        AccessCase{"InTheGroupWhichMayNotWrite",
                   {true, "/dev/ttyUSB0", "dialout", 0600, "anna", true, true},
                   {"mode 0600", "may not read and write", "administrator"}},
        AccessCase{"NothingKnown", {}, {"dialout", "usermod"}}),
    [](const auto& p) { return std::string(p.param.name); });

// This machine's own port, looked at: its group and mode come from the device itself.
TEST(PortAccess, LooksAtTheDevice) {
#ifdef _WIN32
  GTEST_SKIP() << "a COM port has no group or mode";
#else
  const PortAccess tty = LookUpPortAccess("/dev/null");
  ASSERT_TRUE(tty.known);
  EXPECT_EQ(tty.device, "/dev/null");
  EXPECT_EQ(tty.mode, 0666u);
  EXPECT_FALSE(tty.group.empty());
  EXPECT_FALSE(tty.user.empty());
  EXPECT_EQ(LookUpPortAccess("null").device, "/dev/null");  // a name, as the port box gives it
  EXPECT_FALSE(LookUpPortAccess("ccu-no-such-port").known);
#endif
}

// On Windows a box shows a path as Explorer does, and the hints are Windows' own.
TEST(Cause, WindowsPathsWithBackslashes) {
  HostFacts windows;
  windows.windows = true;
  const auto cause = CauseOf(FileFailedWith(FileFailureKind::PermissionDenied, FileAccess::Write,
                                            "C:/Program Files/ccu-config/Config.ini", 5, "拒绝访问。"),
                             kZh, windows);
  ASSERT_TRUE(cause.has_value());
  EXPECT_EQ(cause->file, "C:\\Program Files\\ccu-config\\Config.ini");
  EXPECT_NE(cause->hint.find("只读"), std::string::npos) << cause->hint;
  EXPECT_EQ(CauseDetail(*cause, kZh).rfind("文件：C:\\Program Files\\ccu-config\\Config.ini\n原因：没有权限（拒绝访问。）\n", 0),
            0u);
}

// A line lost under a running read is why the unit went silent.
TEST(Cause, ALostLineIsWhyTheUnitWentSilent) {
  Outcome o = SilentUnit();
  o.port = "socket://10.0.0.5:4001";
  o.portFailure = {PortFailureKind::Dropped, 0, "the server closed the connection", "10.0.0.5:4001"};
  const auto cause = CauseOf(o, kEn, HostFacts{});
  ASSERT_TRUE(cause.has_value());
  EXPECT_EQ(cause->reasonKind, "dropped");
  EXPECT_EQ(ReasonLine(*cause, kEn), "the line was lost, stopped at chunk 41 (the server closed the connection)");
  EXPECT_NE(cause->hint.find("device server"), std::string::npos) << cause->hint;
}

// The system speaks the system's language; an English box leaves out its words where they are
// Chinese (the kind's own words say it), a Chinese one keeps English words in brackets.
TEST(Cause, TheSystemsWordsInAnotherScriptStayOutOfAnEnglishBox) {
  Outcome o = SilentUnit();
  o.kind = OutcomeKind::PortOpenFailed;
  o.port = "/dev/ttyUSB9";
  o.portFailure = {PortFailureKind::NotFound, 2, "没有那个文件或目录", "/dev/ttyUSB9"};
  const auto en = CauseOf(o, kEn, HostFacts{});
  ASSERT_TRUE(en.has_value());
  EXPECT_EQ(ReasonLine(*en, kEn), en->reason);
  EXPECT_EQ(CauseDetail(*en, kEn).find("没有"), std::string::npos) << CauseDetail(*en, kEn);
  o.portFailure.systemText = "No such file or directory";
  const auto zh = CauseOf(o, kZh, HostFacts{});
  ASSERT_TRUE(zh.has_value());
  EXPECT_EQ(ReasonLine(*zh, kZh), zh->reason + "（No such file or directory）");
}

// A translator finds every reason and hint in the one table, each with its English beside it.
TEST(CauseTable, EveryRowHasAUniqueNameAndBothColumnsNamingTheSameValues) {
  std::set<std::string> names;
  for (const CauseTextRow& row : CauseTextTable()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_STRNE(row.text, "");
    EXPECT_STRNE(row.enText, "");
    EXPECT_EQ(Placeholders(row.text), Placeholders(row.enText));
  }
}

}  // namespace
}  // namespace ccu::test
