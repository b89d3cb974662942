#include <iconv.h>

#include <cerrno>

#include "config/platform/code_page.h"

namespace ccu::platform {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as far as it can and appends the output; returns the number of bytes taken.
  std::size_t Run(std::string_view text, std::string& out) {
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
      const std::size_t old = out.size();
      const std::size_t room = inLeft * 2 + 16;
      out.resize(old + room);
      char* dst = out.data() + old;
      std::size_t outLeft = room;
      const std::size_t r = iconv(cd_, &in, &inLeft, &dst, &outLeft);
      out.resize(old + (room - outLeft));
      // EILSEQ: not a character; EINVAL: a lead byte cut off at the end.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    return text.size() - inLeft;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::size_t> DecodeGbkPrefix(std::string_view gbk, std::string& out) {
  Converter conv("UTF-8", "GBK");
  if (!conv.ok()) return std::nullopt;
  return conv.Run(gbk, out);
}

std::optional<std::string> EncodeGbk(std::string_view utf8) {
  Converter conv("GBK", "UTF-8");
  if (!conv.ok()) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  if (conv.Run(utf8, out) != utf8.size()) return std::nullopt;
  return out;
}

}  // namespace ccu::platform
