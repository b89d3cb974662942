// GBK (code page 936), UTF-8 and UTF-16 text for the INI files: the files keep the Windows tools'
// GBK (or what Notepad saves as "Unicode"), the program works in UTF-8. GBK goes through iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ccu {

enum class TextEncoding {
  Gbk,      // code page 936; also every new or pure-ASCII file
  Utf8,     // no byte order mark
  Utf8Bom,  // starts with EF BB BF, which stays in front on every write
  Utf16Le,  // starts with FF FE; the mark stays too
  Utf16Be,  // starts with FE FF
};

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

// A BOM decides (EF BB BF before FF FE, which a UTF-8 file cannot start with). Otherwise a file is UTF-8 only when it is wholly valid UTF-8 and holds at least
// one character of three or more bytes (U+0800 and above, where all Chinese lies): short GBK texts
// are often valid two-byte UTF-8 by chance ("Even(偶)" is 45 76 65 6E 28 C5 BC 29, "Even(ż)" in
// UTF-8), while GBK that also reads as valid three-byte UTF-8 throughout is rare.
TextEncoding DetectEncoding(std::string_view fileBytes);

bool IsValidUtf8(std::string_view text);

// Every byte that does not start a valid UTF-8 sequence becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// Bytes that are not valid GBK become U+FFFD, one for each byte skipped; never fails.
std::string GbkToUtf8(std::string_view gbk);

// Nothing when text is not valid UTF-8 or holds a character GBK cannot encode.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// Nothing when utf8 is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
// The same, a byte that starts no valid sequence standing for itself, so that no two different
// texts decode as one.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// File bytes of the given encoding to UTF-8 and back (the BOM is not part of the text).
std::string DecodeText(std::string_view bytes, TextEncoding encoding);
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace ccu
