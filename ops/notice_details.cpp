/*
 * Makes the lines a box shows below its main text. For port and connection trouble the functions
 * fill in an Outcome as if that operation had just ended so, then pass it to the shared cause
 * code, so the wording matches that of a real ending. A bad code text takes another way: it is
 * parsed again and the offset where parsing stopped becomes a position and a character the user
 * can find. Nothing is kept between calls.
 */
#include "ops/notice_details.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ops/cause.h"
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

// The words of a code text's place, the tool's own first.
constexpr Words kTab{"（制表符）", " (a tab)"};
constexpr Words kLineBreak{"（换行符）", " (a line break)"};
constexpr Words kFullWidthSpace{"（全角空格）", " (a full-width space)"};

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The character that starts at offset at, as the user would name it.
std::string CharacterAt(std::string_view text, std::size_t at, NoticeLanguage language) {
  // Offsets count bytes, so the UTF-8 continuation bytes (10xxxxxx) that follow are taken in too;
  // cutting between them would put half a character in the box.
  std::size_t end = at + 1;
  while (end < text.size() && IsContinuationByte(text[end])) ++end;
  const std::string_view c = text.substr(at, end - at);
  if (c == "\t") return In(language, kTab);
  if (c == "\r" || c == "\n") return In(language, kLineBreak);
  if (c == "\u3000") return In(language, kFullWidthSpace);
  // Other control characters would be invisible between quotes, so they are told by code: byte
  // 0x07 gives U+0007.
  if (c.size() == 1 && (static_cast<unsigned char>(c[0]) < 0x20 || c[0] == 0x7F)) {
    char code[24];
    std::snprintf(code, sizeof code, language == NoticeLanguage::English ? " (U+%04X)" : "（U+%04X）",
                  static_cast<unsigned>(static_cast<unsigned char>(c[0])));
    return code;
  }
  // The English form brings its own leading space, as the caller appends it straight after the
  // position.
  return (language == NoticeLanguage::English ? " “" : "“") + std::string(c) + "”";
}

}  // namespace

std::string PortFailureText(const PortFailure& failure) {
  if (failure.where.empty()) return failure.systemText;
  if (failure.systemText.empty()) return failure.where;
  return failure.where + ": " + failure.systemText;
}

// Only the kind of failure is known here, so the rest of the outcome keeps what Ended gives it.
std::string OpenFailureHint(PortFailureKind kind, NoticeLanguage language) {
  Outcome failed = Ended(Operation::PortOpen, OutcomeKind::PortOpenFailed);
  failed.portFailure.kind = kind;
  HostFacts host = FactsOfThisHost(failed);
  host.access = {};  // no port to look at
  return PortFailureHint(failed.portFailure, false, language, host);
}

std::string OpenFailureDetail(const std::string& portName, PortFailureKind kind, const std::string& systemText,
                              NoticeLanguage language) {
  Outcome failed = Ended(Operation::PortOpen, OutcomeKind::PortOpenFailed);
  failed.port = portName;
  failed.portFailure = {kind, 0, systemText, portName};
  // Dereferenced unchecked: this relies on CauseOf giving a cause for every PortOpenFailed
  // outcome.
  return CauseDetail(*CauseOf(failed, language), language);
}

std::string NoConnectionDetail(const std::string& portName, NoticeLanguage language) {
  // A read that timed out stands for any silent unit.
  Outcome silent = Ended(Operation::Read, OutcomeKind::TimedOut);
  silent.port = portName;
  return CauseDetail(*CauseOf(silent, language), language);
}

std::string CodeTextDetail(std::string_view codeText, NoticeLanguage language) {
  const bool english = language == NoticeLanguage::English;
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  if (ParseCodeText(codeText, bytes, &at) == ParseResult::Ok) {
    // A text can parse and still be refused for its length, so both are checked before the answer
    // is empty.
    if (bytes.size() <= kMaxCodeBytes) return "";
    const std::string n = std::to_string(bytes.size());
    const std::string most = std::to_string(kMaxCodeBytes);
    return english ? "The code has " + n + " bytes; at most " + most + " fit."
                   : "代码共 " + n + " 字节，最多 " + most + " 字节。";
  }
  // Turns the byte offset into a character count from 1 by skipping continuation bytes: an offset
  // of 2 after two ASCII digits gives position 3.
  std::size_t position = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (!IsContinuationByte(codeText[i])) ++position;
  }
  const std::string where = (english ? "Character " : "第 ") + std::to_string(position) +
                            (english ? "" : " 个字符") + CharacterAt(codeText, at, language);
  // A valid hex digit at the failing offset means that its partner is missing, not that the
  // character is wrong. For "41 5", stopped at the 5, the box names character 4 and suggests "05".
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
