#include "ops/notice_details.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ops/code_text.h"
#include "ops/notices.h"

namespace ccu {

namespace {

struct Words {
  const char* zh;
  const char* en;
};

const char* In(NoticeLanguage language, const Words& words) {
  return language == NoticeLanguage::English ? words.en : words.zh;
}

// The detail's texts, the tool's own words first.
constexpr Words kPort{"串口：", "Port: "};
constexpr Words kReason{"原因：", "Reason: "};
constexpr Words kNoName{"没有选择串口：在串口列表中选一个，或输入串口名（如 COM3、ttyUSB0）。",
                        "No port chosen: pick one in the port list or type its name (such as COM3 or ttyUSB0)."};
constexpr Words kNotFound{"找不到这个串口：USB 转串口线可能已拔出，或串口名有误。插好后重新打开串口列表选择。",
                          "No such port: the USB serial adapter may be unplugged, or the name is wrong. Plug it "
                          "in and open the port list again to choose it."};
constexpr Words kPermission{"没有使用这个串口的权限：把当前用户加入串口用户组（Debian 上是 dialout：sudo usermod "
                            "-aG dialout 用户名），重新登录后再试。",
                            "No permission to use this port: add your user to the serial ports' group (dialout "
                            "on Debian: sudo usermod -aG dialout USER), then log in again."};
constexpr Words kBusy{"串口正被其他程序占用：关闭占用它的程序（串口调试工具、另一个配置程序等）后再试。",
                      "Another program holds the port: close it (a serial terminal, another copy of this tool) "
                      "and try again."};
constexpr Words kRefused{"设备服务器拒绝了连接：检查服务器是否开启，以及地址和端口号是否正确。",
                         "The device server refused the connection: check that the server is running and that "
                         "its address and port number are right."};
constexpr Words kTimedOut{"设备服务器没有及时应答：检查网络连接、服务器地址和端口号。",
                          "The device server did not answer in time: check the network, the server's address "
                          "and its port number."};
constexpr Words kDropped{"连接已断开：检查串口线或网络，然后重新打开串口。",
                         "The line was lost: check the cable or the network, then open the port again."};
constexpr Words kNotASerialPort{"这个设备不接受 38400 8N1 的串口设置，可能不是串口。",
                                "The device refuses the 38400 8N1 line settings; it may not be a serial port."};
constexpr Words kNoAnswer{"中控没有应答：检查串口线是否插好、中控是否通电，以及线是否接在中控的 RS-232 口上。",
                          "The unit does not answer: check that the serial cable is plugged in, that the unit "
                          "has power, and that the cable goes to the unit's RS-232 port."};
constexpr Words kTab{"（制表符）", " (a tab)"};
constexpr Words kLineBreak{"（换行符）", " (a line break)"};
constexpr Words kFullWidthSpace{"（全角空格）", " (a full-width space)"};

void AddLine(std::string& text, const std::string& line) {
  if (line.empty()) return;
  if (!text.empty()) text += '\n';
  text += line;
}

std::string PortLine(const std::string& portName, NoticeLanguage language) {
  return portName.empty() ? "" : In(language, kPort) + portName;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The character that starts at offset at, as the user would name it.
std::string CharacterAt(std::string_view text, std::size_t at, NoticeLanguage language) {
  std::size_t end = at + 1;
  while (end < text.size() && IsContinuationByte(text[end])) ++end;
  const std::string_view c = text.substr(at, end - at);
  if (c == "\t") return In(language, kTab);
  if (c == "\r" || c == "\n") return In(language, kLineBreak);
  if (c == "\u3000") return In(language, kFullWidthSpace);
  if (c.size() == 1 && (static_cast<unsigned char>(c[0]) < 0x20 || c[0] == 0x7F)) {
    char code[24];
    std::snprintf(code, sizeof code, language == NoticeLanguage::English ? " (U+%04X)" : "（U+%04X）",
                  static_cast<unsigned>(static_cast<unsigned char>(c[0])));
    return code;
  }
  return (language == NoticeLanguage::English ? " “" : "“") + std::string(c) + "”";
}

}  // namespace

std::string PortFailureText(const PortFailure& failure) {
  if (failure.where.empty()) return failure.systemText;
  if (failure.systemText.empty()) return failure.where;
  return failure.where + ": " + failure.systemText;
}

std::string OpenFailureHint(PortFailureKind kind, NoticeLanguage language) {
  switch (kind) {
    case PortFailureKind::NoName: return In(language, kNoName);
    case PortFailureKind::NotFound: return In(language, kNotFound);
    case PortFailureKind::PermissionDenied: return In(language, kPermission);
    case PortFailureKind::Busy: return In(language, kBusy);
    case PortFailureKind::Refused: return In(language, kRefused);
    case PortFailureKind::TimedOut: return In(language, kTimedOut);
    case PortFailureKind::Dropped: return In(language, kDropped);
    case PortFailureKind::BadSettings: return In(language, kNotASerialPort);
    case PortFailureKind::None:
    case PortFailureKind::Other: break;
  }
  return "";
}

std::string OpenFailureDetail(const std::string& portName, PortFailureKind kind, const std::string& systemText,
                              NoticeLanguage language) {
  std::string detail;
  AddLine(detail, PortLine(portName, language));
  AddLine(detail, systemText.empty() ? "" : In(language, kReason) + systemText);
  AddLine(detail, OpenFailureHint(kind, language));
  return detail;
}

std::string NoConnectionDetail(const std::string& portName, NoticeLanguage language) {
  std::string detail;
  AddLine(detail, PortLine(portName, language));
  AddLine(detail, In(language, kNoAnswer));
  return detail;
}

std::string CodeTextDetail(std::string_view codeText, NoticeLanguage language) {
  const bool english = language == NoticeLanguage::English;
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  if (ParseCodeText(codeText, bytes, &at) == ParseResult::Ok) {
    if (bytes.size() <= kMaxCodeBytes) return "";
    const std::string n = std::to_string(bytes.size());
    const std::string most = std::to_string(kMaxCodeBytes);
    return english ? "The code has " + n + " bytes; at most " + most + " fit."
                   : "代码共 " + n + " 字节，最多 " + most + " 字节。";
  }
  std::size_t position = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (!IsContinuationByte(codeText[i])) ++position;
  }
  const std::string where = (english ? "Character " : "第 ") + std::to_string(position) +
                            (english ? "" : " 个字符") + CharacterAt(codeText, at, language);
  if (HexDigitValue(static_cast<std::uint8_t>(codeText[at])) != 255) {
    const std::string twoDigits = std::string("0") + codeText[at];
    return english ? where + " is a single digit at the end: put a space after it, or write two digits (such as " +
                         twoDigits + ")."
                   : where + "是末尾单独的一位数字：在它后面加空格，或写成两位（如 " + twoDigits + "）。";
  }
  return where + (english ? " is not a hexadecimal digit: only 0-9, A-F and spaces may be used."
                          : "不是十六进制数字：只能用 0-9、A-F 和空格。");
}

}  // namespace ccu
