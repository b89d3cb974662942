#include "config/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace ccu {
namespace {

// Length of the valid UTF-8 sequence at text[i], 0 when none starts there. Rejects overlong
// forms, surrogates and code points above U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t len;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < len) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return len;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as far as it can; returns the offset of the byte it stopped at (text.size() when
  // done) and appends the output. errno tells why it stopped.
  std::size_t Run(std::string_view text, std::size_t from, std::string& out) {
    char* in = const_cast<char*>(text.data()) + from;
    std::size_t inLeft = text.size() - from;
    while (inLeft > 0) {
      const std::size_t old = out.size();
      const std::size_t room = inLeft * 2 + 16;
      out.resize(old + room);
      char* dst = out.data() + old;
      std::size_t outLeft = room;
      const std::size_t r = iconv(cd_, &in, &inLeft, &dst, &outLeft);
      out.resize(old + (room - outLeft));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        const int why = errno;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        errno = why;
        return text.size() - inLeft;
      }
    }
    errno = 0;
    return text.size();
  }

 private:
  iconv_t cd_;
};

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
  bool wide = false;
  for (std::size_t i = 0; i < fileBytes.size();) {
    const std::size_t len = Utf8SequenceAt(fileBytes, i);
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
  out.reserve(gbk.size() + gbk.size() / 2);
  Converter conv("UTF-8", "GBK");
  if (!conv.ok()) {
    // Without a converter only ASCII can be told; the rest is marked rather than guessed.
    for (const char c : gbk) {
      if (static_cast<std::uint8_t>(c) < 0x80) {
        out += c;
      } else {
        out += kReplacementChar;
      }
    }
    return out;
  }
  std::size_t at = 0;
  while (at < gbk.size()) {
    at = conv.Run(gbk, at, out);
    if (at < gbk.size()) {
      out += kReplacementChar;  // EILSEQ or a lead byte cut off at the end (EINVAL)
      ++at;
    }
  }
  return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
  if (ascii) return std::string(utf8);
  Converter conv("GBK", "UTF-8");
  if (!conv.ok()) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  if (conv.Run(utf8, 0, out) != utf8.size()) return std::nullopt;
  return out;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  return encoding == TextEncoding::Gbk ? GbkToUtf8(bytes) : SanitizeUtf8(bytes);
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Gbk) return Utf8ToGbk(utf8);
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return std::string(utf8);
}

}  // namespace ccu
