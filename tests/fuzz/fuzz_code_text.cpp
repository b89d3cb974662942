// ParseCodeText against the grammar of code texts. The input is a code text as typed.
//
// Asserted: a reference parser written from the grammar (runs of digits between spaces, paired
// from the run's start, an odd last digit a byte of its own only when a space follows) agrees on
// the status and on the bytes, also on the bytes read before an error; an accepted text formats to
// the canonical text, which parses back to the same bytes; and the input taken as bytes formats to
// a text that parses back to exactly those bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ops/code_text.h"
#include "fuzz_check.h"

namespace ccu::fuzz {
namespace {

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Parsed {
  bool ok = false;
  std::vector<std::uint8_t> bytes;  // on an error: those read before it
};

// Spaces separate runs of digits; anything else ends the text with an error.
Parsed Reference(std::string_view t) {
  Parsed p;
  std::size_t i = 0;
  for (;;) {
    while (i < t.size() && t[i] == ' ') ++i;
    if (i == t.size()) {
      p.ok = true;
      return p;
    }
    std::size_t j = i;
    while (j < t.size() && Digit(t[j]) >= 0) ++j;
    if (j == i) return p;  // not a digit where a byte begins
    for (std::size_t k = i; k + 1 < j; k += 2) p.bytes.push_back(static_cast<std::uint8_t>(Digit(t[k]) * 16 + Digit(t[k + 1])));
    if ((j - i) % 2 == 0) {
      i = j;
      continue;
    }
    if (j == t.size() || t[j] != ' ') return p;  // an odd digit without its space
    p.bytes.push_back(static_cast<std::uint8_t>(Digit(t[j - 1])));
    i = j + 1;
  }
}

std::string Canonical(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", bytes[i]);
    if (i) s += ' ';
    s += b;
  }
  return s;
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<std::uint8_t> bytes{0xEE};  // the parser must empty what it is given
  const ccu::ParseResult status = ccu::ParseCodeText(text, bytes);
  const Parsed ref = Reference(text);
  CHECK((status == ccu::ParseResult::Ok) == ref.ok);
  CHECK(bytes == ref.bytes);

  if (status == ccu::ParseResult::Ok) {
    const std::string formatted = ccu::FormatCodeText(bytes);
    CHECK(formatted == Canonical(bytes));
    std::vector<std::uint8_t> again;
    CHECK(ccu::ParseCodeText(formatted, again) == ccu::ParseResult::Ok);
    CHECK(again == bytes);
  }

  const std::vector<std::uint8_t> raw(data, data + size);
  std::vector<std::uint8_t> back;
  CHECK(ccu::ParseCodeText(ccu::FormatCodeText(raw), back) == ccu::ParseResult::Ok);
  CHECK(back == raw);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int c = 0; c < 256; ++c) {
    const int want = ccu::fuzz::Digit(static_cast<char>(c));
    CHECK(ccu::HexDigitValue(static_cast<std::uint8_t>(c)) == (want < 0 ? 255 : want));
  }
  return 0;
}
