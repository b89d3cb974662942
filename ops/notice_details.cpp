#include "ops/notice_details.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ops/code_text.h"

namespace ccu {

namespace {

void AddLine(std::string& text, const std::string& line) {
  if (line.empty()) return;
  if (!text.empty()) text += '\n';
  text += line;
}

std::string PortLine(const std::string& portName) { return portName.empty() ? "" : "串口：" + portName; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The character that starts at offset at, as the user would name it.
std::string CharacterAt(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && IsContinuationByte(text[end])) ++end;
  const std::string_view c = text.substr(at, end - at);
  if (c == "\t") return "（制表符）";
  if (c == "\r" || c == "\n") return "（换行符）";
  if (c == "\u3000") return "（全角空格）";
  if (c.size() == 1 && (static_cast<unsigned char>(c[0]) < 0x20 || c[0] == 0x7F)) {
    char code[16];
    std::snprintf(code, sizeof code, "（U+%04X）", static_cast<unsigned>(static_cast<unsigned char>(c[0])));
    return code;
  }
  return "“" + std::string(c) + "”";
}

}  // namespace

std::string OpenFailureHint(OpenErrorKind kind) {
  switch (kind) {
    case OpenErrorKind::NoName:
      return "没有选择串口：在串口列表中选一个，或输入串口名（如 COM3、ttyUSB0）。";
    case OpenErrorKind::NotFound:
      return "找不到这个串口：USB 转串口线可能已拔出，或串口名有误。插好后重新打开串口列表选择。";
    case OpenErrorKind::PermissionDenied:
      return "没有使用这个串口的权限：把当前用户加入串口用户组（Debian 上是 dialout：sudo usermod -aG dialout "
             "用户名），重新登录后再试。";
    case OpenErrorKind::Busy:
      return "串口正被其他程序占用：关闭占用它的程序（串口调试工具、另一个配置程序等）后再试。";
    case OpenErrorKind::NotASerialPort:
      return "这个设备不接受 38400 8N1 的串口设置，可能不是串口。";
    case OpenErrorKind::None:
    case OpenErrorKind::Other:
      break;
  }
  return "";
}

std::string OpenFailureDetail(const std::string& portName, OpenErrorKind kind, const std::string& systemText) {
  std::string detail;
  AddLine(detail, PortLine(portName));
  AddLine(detail, systemText.empty() ? "" : "原因：" + systemText);
  AddLine(detail, OpenFailureHint(kind));
  return detail;
}

std::string NoConnectionDetail(const std::string& portName) {
  std::string detail;
  AddLine(detail, PortLine(portName));
  AddLine(detail, "中控没有应答：检查串口线是否插好、中控是否通电，以及线是否接在中控的 RS-232 口上。");
  return detail;
}

std::string CodeTextDetail(std::string_view codeText) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  if (ParseCodeText(codeText, bytes, &at) == ParseResult::Ok) {
    if (bytes.size() <= kMaxCodeBytes) return "";
    return "代码共 " + std::to_string(bytes.size()) + " 字节，最多 " + std::to_string(kMaxCodeBytes) + " 字节。";
  }
  std::size_t position = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (!IsContinuationByte(codeText[i])) ++position;
  }
  const std::string where = "第 " + std::to_string(position) + " 个字符" + CharacterAt(codeText, at);
  if (HexDigitValue(static_cast<std::uint8_t>(codeText[at])) != 255) {
    return where + "是末尾单独的一位数字：在它后面加空格，或写成两位（如 0" + codeText[at] + "）。";
  }
  return where + "不是十六进制数字：只能用 0-9、A-F 和空格。";
}

}  // namespace ccu
