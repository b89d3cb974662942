// The RFC 2217 codec under whatever a server (or a line noise in front of one) may send. The input is
// one byte that says where to cut the stream, then the server's bytes after the client's greeting.
//
// Asserted: the stream cut into random pieces decodes to exactly what it decodes to whole (the unit's
// bytes, the answers owed, whether the line is set or refused); the unit's bytes are never more than
// the wire bytes; every answer is a well-formed option command or one of the four line settings, and
// there are no more of them than the server's commands call for (no negotiation loop); a line set is
// never also refused; and the unit's bytes, escaped and fed to a fresh codec, come back unchanged
// with nothing owed.
#include <cstdint>
#include <span>
#include <vector>

#include "link/telnet_codec.h"
#include "fuzz_check.h"

namespace ccu::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace ccu::telnet;

struct Decoded {
  Bytes data;
  Bytes reply;
  bool lineSet = false;
  bool refused = false;
  bool operator==(const Decoded&) const = default;
};

Decoded Run(std::span<const std::uint8_t> wire, std::uint8_t cut) {
  Codec codec;
  codec.Greeting();
  Decoded d;
  std::size_t at = 0;
  std::uint32_t state = cut | 1u;
  while (at < wire.size()) {
    std::size_t piece = wire.size() - at;
    if (cut != 0) {
      state = state * 1103515245u + 12345u;
      piece = std::min<std::size_t>(piece, 1 + (state >> 16) % 17);
    }
    codec.Decode(wire.subspan(at, piece), d.data, d.reply);
    at += piece;
  }
  d.lineSet = codec.LineSet();
  d.refused = codec.Refused();
  return d;
}

// Walks the answers: option commands, and line settings with exactly the values asked for.
// Returns how many line-setting blocks there were.
std::size_t CheckReplies(const Bytes& r) {
  static const Bytes kSettings[] = {
      {kIac, kSb, kOptComPort, kSetBaudRate, 0, 0, 0x96, 0, kIac, kSe},
      {kIac, kSb, kOptComPort, kSetDataSize, 8, kIac, kSe},
      {kIac, kSb, kOptComPort, kSetParity, 1, kIac, kSe},
      {kIac, kSb, kOptComPort, kSetStopSize, 1, kIac, kSe},
  };
  std::size_t i = 0;
  std::size_t settings = 0;
  while (i < r.size()) {
    CHECK(r.size() - i >= 3 && r[i] == kIac);
    if (r[i + 1] >= kWill && r[i + 1] <= kDont) {
      i += 3;
      continue;
    }
    bool matched = false;
    for (const Bytes& s : kSettings) {
      if (r.size() - i >= s.size() && std::equal(s.begin(), s.end(), r.begin() + static_cast<std::ptrdiff_t>(i))) {
        i += s.size();
        matched = true;
        break;
      }
    }
    CHECK(matched);
    ++settings;
  }
  return settings;
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu::fuzz;
  if (size == 0) return 0;
  const std::uint8_t cut = data[0];
  const std::span<const std::uint8_t> wire(data + 1, size - 1);

  const Decoded whole = Run(wire, 0);
  CHECK(Run(wire, cut) == whole);
  CHECK(whole.data.size() <= wire.size());
  CHECK(!(whole.lineSet && whole.refused));

  // Each command of three bytes owes at most one answer of three; DO COM-PORT also the four
  // settings, each time the option is turned on again.
  const std::size_t settingBlocks = CheckReplies(whole.reply);
  CHECK(settingBlocks % 4 == 0);
  CHECK(whole.reply.size() <= wire.size() + settingBlocks / 4 * 31);
  CHECK(settingBlocks / 4 * 3 <= wire.size());

  Bytes escaped;
  ccu::telnet::Escape(whole.data, escaped);
  Decoded again;
  ccu::telnet::Codec fresh;
  fresh.Decode(escaped, again.data, again.reply);
  CHECK(again.data == whole.data);
  CHECK(again.reply.empty());
  return 0;
}
