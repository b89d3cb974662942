// GBK (code page 936) to UTF-8 and back: the one place that asks the system. iconv on POSIX, the
// code page functions on Windows; both give the same answer for every code (see text_codec.h for
// the codes of the user-defined areas, which neither side takes as characters).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ccu::platform {

// Converts the longest start of gbk that is valid GBK and appends its UTF-8 to out; returns how
// many bytes it took (gbk.size() when all). A lead byte cut off at the end is not valid. Nothing
// when the system has no GBK converter.
std::optional<std::size_t> DecodeGbkPrefix(std::string_view gbk, std::string& out);

// The GBK bytes of valid UTF-8 text; nothing when one of its characters has no GBK code, or when
// the system has no GBK converter.
std::optional<std::string> EncodeGbk(std::string_view utf8);

}  // namespace ccu::platform
