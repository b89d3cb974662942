/*
 * Converts text between UTF-8, the form used inside the program, and the GBK, UTF-8 or UTF-16
 * bytes of a file. One validator that measures a single UTF-8 sequence underlies detection,
 * sanitizing and the decoding to UTF-16, so they agree on what counts as valid. Reading is lossy
 * and always yields text, with U+FFFD for what cannot be decoded; writing returns nothing rather
 * than alter a character. GBK tables come from the platform converter, while the UTF-8 and UTF-16
 * arithmetic is done here. The functions share no state, so they can be called in any order.
 */
#include "config/text_codec.h"

#include <cstdint>

#include "config/platform/code_page.h"

namespace ccu {
namespace {

// Length of the valid UTF-8 sequence at text[i], 0 when none starts there. Rejects overlong
// forms, surrogates and code points above U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
  // Requires i < text.size(): the lead byte is read unchecked, and the subtraction in the length
  // test below is unsigned.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t len;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // Only the second byte needs a narrower range: E0 80 would be overlong, ED A0 would begin the
    // surrogate U+D800, F0 80 would be overlong and F4 90 would begin U+110000.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; testing this first keeps the reads below
  // in bounds.
  if (text.size() - i < len) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return len;
}

// Private-use characters stand for the codes of GBK's user-defined areas on Windows (A140, AAA1,
// FE50, ...) and for nothing in glibc's GBK. They have no meaning beyond the PC whose fonts define
// them, so neither system reads or writes them (platform/code_page_windows.cpp).
bool HasPrivateUse(std::string_view utf8) {
  // U+E000..U+F8FF is EE 80 80 .. EF A3 BF in UTF-8.
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    // Needs valid UTF-8. Stepping by single bytes is then enough, since continuation bytes are
    // 80..BF and cannot be mistaken for the lead bytes EE or EF.
    const auto b0 = static_cast<std::uint8_t>(utf8[i]), b1 = static_cast<std::uint8_t>(utf8[i + 1]);
    if (b0 == 0xEE || (b0 == 0xEF && b1 <= 0xA3)) return true;
  }
  return false;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8SequenceAt(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

TextEncoding DetectEncoding(std::string_view fileBytes) {
  if (fileBytes.starts_with(kUtf8Bom)) return TextEncoding::Utf8Bom;
  if (fileBytes.starts_with(kUtf16LeBom)) return TextEncoding::Utf16Le;
  if (fileBytes.starts_with(kUtf16BeBom)) return TextEncoding::Utf16Be;
  bool wide = false;
  for (std::size_t i = 0; i < fileBytes.size();) {
    const std::size_t len = Utf8SequenceAt(fileBytes, i);
    // One invalid byte anywhere settles it as GBK, even after valid three-byte characters.
    if (len == 0) return TextEncoding::Gbk;
    wide = wide || len >= 3;
    i += len;
  }
  return wide ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8SequenceAt(text, i);
    // Skipping one byte, not the whole broken sequence, lets decoding resume at the next valid
    // lead: a cut-off E4 B8 gives two marks, and E4 41 gives one mark and "A".
    if (len == 0) {
      out += kReplacementChar;
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  // Two GBK bytes commonly become three in UTF-8, hence half as much again.
  out.reserve(gbk.size() + gbk.size() / 2);
  std::size_t at = 0;
  while (at < gbk.size()) {
    const auto taken = platform::DecodeGbkPrefix(gbk.substr(at), out);
    if (!taken) {
      // Without a converter only ASCII can be told; the rest is marked rather than guessed.
      for (const char c : gbk.substr(at)) {
        if (static_cast<std::uint8_t>(c) < 0x80) {
          out += c;
        } else {
          out += kReplacementChar;
        }
      }
      break;
    }
    at += *taken;
    // The converter stopped before the end, so the byte at this position is marked and stepped
    // over. This also guarantees progress when it took nothing.
    if (at < gbk.size()) {
      out += kReplacementChar;  // not a character, or a lead byte cut off at the end
      ++at;
    }
  }
  return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
  // ASCII is the same in GBK, so such text can be written even where no converter is available.
  if (ascii) return std::string(utf8);
  if (HasPrivateUse(utf8)) return std::nullopt;
  return platform::EncodeGbk(utf8);
}

namespace {

// The one decoder: lossy, a byte that starts no valid sequence stands for itself; ok is cleared then.
std::u16string DecodeUtf8(std::string_view utf8, bool& ok) {
  std::u16string out;
  out.reserve(utf8.size());
  ok = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len = Utf8SequenceAt(utf8, i);
    if (len == 0) {
      ok = false;
      // The byte's value becomes the code unit, so a stray FF gives U+00FF.
      out += static_cast<char16_t>(static_cast<std::uint8_t>(utf8[i]));
      ++i;
      continue;
    }
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(utf8[i + k])); };
    char32_t cp = len == 1   ? b(0)
                  : len == 2 ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F)
                  : len == 3 ? ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)
                             : ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    // Beyond the 16-bit range a surrogate pair is needed: U+1F600 less 10000 is F600, giving D83D
    // and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  bool ok = true;
  std::u16string out = DecodeUtf8(utf8, ok);
  if (!ok) return std::nullopt;
  return out;
}

std::u16string Utf8ToUtf16Lossy(std::string_view utf8) {
  bool ok = true;
  return DecodeUtf8(utf8, ok);
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  // Three bytes per unit is the upper bound; a surrogate pair takes two units but only four bytes.
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The reverse of the split in DecodeUtf8: D83D DE00 gives 10000 + F400 + 200 = 1F600. The
      // extra increment consumes the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out += kReplacementChar;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

namespace {

bool IsWide(TextEncoding encoding) { return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be; }

}  // namespace

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  if (IsWide(encoding)) {
    const bool big = encoding == TextEncoding::Utf16Be;
    std::u16string units;
    // Stops before an odd last byte, which is marked after the conversion instead of being paired
    // with a byte out of bounds.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto hi = static_cast<std::uint8_t>(bytes[big ? i : i + 1]);
      const auto lo = static_cast<std::uint8_t>(bytes[big ? i + 1 : i]);
      units += static_cast<char16_t>((hi << 8) | lo);
    }
    std::string out = Utf16ToUtf8(units);
    if (bytes.size() % 2 != 0) out += kReplacementChar;
    return out;
  }
  return encoding == TextEncoding::Gbk ? GbkToUtf8(bytes) : SanitizeUtf8(bytes);
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
  if (IsWide(encoding)) {
    const auto units = Utf8ToUtf16(utf8);
    if (!units) return std::nullopt;
    const bool big = encoding == TextEncoding::Utf16Be;
    std::string out;
    for (const char16_t u : *units) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += big ? hi : lo;
      out += big ? lo : hi;
    }
    return out;
  }
  if (encoding == TextEncoding::Gbk) return Utf8ToGbk(utf8);
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return std::string(utf8);
}

}  // namespace ccu
