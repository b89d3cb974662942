#include <windows.h>

#include <cstdint>

#include "config/platform/code_page.h"
#include "config/platform/wide_text_windows.h"

// Code page 936 knows every character of glibc's GBK, and besides maps the codes of the
// user-defined areas (A140-A7A0, AAA1-AFFE, F8A1-FEFE and cells such as A2E3, FE50: 2,149 codes)
// onto private-use characters. Those codes are refused here as glibc refuses them, in both
// directions, so a file reads and writes the same on both systems.

namespace ccu::platform {
namespace {

constexpr UINT kGbk = 936;

bool IsPrivateUse(wchar_t u) { return u >= 0xE000 && u <= 0xF8FF; }

bool IsLead(std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// The UTF-16 of bytes that must all be characters; false for any code that is not one, or that
// stands for a private-use character.
bool DecodeAll(std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  const int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  for (const wchar_t u : wide) {
    if (IsPrivateUse(u)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> DecodeGbkPrefix(std::string_view gbk, std::string& out) {
  if (!IsValidCodePage(kGbk)) return std::nullopt;
  // Where the characters begin and end follows from the bytes alone; only what a two-byte code
  // stands for needs the code page.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(gbk[k]); };
  std::size_t end = 0;
  while (end < gbk.size()) {
    if (byte(end) <= 0x80) {
      ++end;  // ASCII, and 0x80 for the euro sign as in both converters
    } else if (IsLead(byte(end)) && end + 1 < gbk.size() && IsTrail(byte(end + 1))) {
      end += 2;
    } else {
      break;
    }
  }
  std::wstring wide;
  if (DecodeAll(gbk.substr(0, end), wide)) {
    out += Narrow(wide);
    return end;
  }
  // Some code in there is not a character: one at a time up to it.
  std::size_t done = 0;
  while (done < end) {
    const std::size_t len = byte(done) <= 0x80 ? 1 : 2;
    if (!DecodeAll(gbk.substr(done, len), wide)) break;
    out += Narrow(wide);
    done += len;
  }
  return done;
}

std::optional<std::string> EncodeGbk(std::string_view utf8) {
  if (!IsValidCodePage(kGbk)) return std::nullopt;
  const std::wstring wide = Widen(utf8);
  if (wide.empty()) return std::string();
  for (const wchar_t u : wide) {
    if (IsPrivateUse(u)) return std::nullopt;
  }
  // Without WC_NO_BEST_FIT_CHARS a character without a code would quietly become a look-alike;
  // the used-default flag tells that one had no code at all.
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  return out;
}

}  // namespace ccu::platform
