// The Telnet side of RFC 2217: what the server's bytes turn into (unit bytes, answers owed), when
// the line counts as set, and the escaping of the unit's 0xFF both ways. Also the network port names.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/network_port.h"
#include "link/telnet_codec.h"

namespace ccu {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace telnet;

// What a server says once the greeting is in, ser2net's own order: its options, then the acks.
const Bytes kServerHello = {kIac, kWill, kOptSuppressGoAhead, kIac, kDo, kOptSuppressGoAhead, kIac, kWill, kOptEcho,
                            kIac, kDont, kOptEcho, kIac, kDo, kOptBinary, kIac, kWill, kOptBinary,
                            kIac, kDo, kOptComPort};
const Bytes kAcks = {kIac, kSb, kOptComPort, 101, 0, 0, 0x96, 0, kIac, kSe,  // 38400
                     kIac, kSb, kOptComPort, 102, 8, kIac, kSe,
                     kIac, kSb, kOptComPort, 103, 1, kIac, kSe,
                     kIac, kSb, kOptComPort, 104, 1, kIac, kSe};
const Bytes kLineSettings = {kIac, kSb, kOptComPort, 1, 0, 0, 0x96, 0, kIac, kSe,
                             kIac, kSb, kOptComPort, 2, 8, kIac, kSe,
                             kIac, kSb, kOptComPort, 3, 1, kIac, kSe,
                             kIac, kSb, kOptComPort, 4, 1, kIac, kSe};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct DecodeCase {
  const char* name;
  Bytes wire;   // after the greeting
  Bytes data;   // the unit's bytes
  Bytes reply;  // what the client owes
  bool lineSet;
  bool refused;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class TelnetDecode : public ::testing::TestWithParam<DecodeCase> {};

// Fed whole, and again one byte at a time: a reply split anywhere over TCP reads the same.
TEST_P(TelnetDecode, GivesTheUnitsBytesAndTheAnswersOwed) {
  const DecodeCase& c = GetParam();
  for (const bool byteByByte : {false, true}) {
    Codec codec;
    const Bytes greeting = codec.Greeting();
    EXPECT_EQ(greeting, (Bytes{kIac, kWill, kOptBinary, kIac, kDo, kOptBinary, kIac, kWill, kOptComPort}));
    Bytes data;
    Bytes reply;
    if (byteByByte) {
      for (const std::uint8_t b : c.wire) codec.Decode(std::span(&b, 1), data, reply);
    } else {
      codec.Decode(c.wire, data, reply);
    }
    EXPECT_EQ(data, c.data) << (byteByByte ? "byte by byte" : "whole");
    EXPECT_EQ(reply, c.reply) << (byteByByte ? "byte by byte" : "whole");
    EXPECT_EQ(codec.LineSet(), c.lineSet) << (byteByByte ? "byte by byte" : "whole");
    EXPECT_EQ(codec.Refused(), c.refused) << (byteByByte ? "byte by byte" : "whole");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetDecode,
    ::testing::Values(
        DecodeCase{"plain_bytes", {0x7E, 0x01, 0x00, 0xE1}, {0x7E, 0x01, 0x00, 0xE1}, {}, false, false},
        DecodeCase{"doubled_iac_is_one_ff", {0x12, kIac, kIac, kIac, kIac, 0x34}, {0x12, 0xFF, 0xFF, 0x34}, {}, false,
                   false},
        // SGA accepted both ways, echo refused, binary and the option acknowledged silently as asked for;
        // DO COM-PORT brings the line settings.
        DecodeCase{"ser2net_hello",
                   kServerHello,
                   {},
                   Cat({{kIac, kDo, kOptSuppressGoAhead, kIac, kWill, kOptSuppressGoAhead, kIac, kDont, kOptEcho},
                        kLineSettings}),
                   false,
                   false},
        DecodeCase{"hello_and_acks_set_the_line", Cat({kServerHello, kAcks, {0x7E}}), {0x7E},
                   Cat({{kIac, kDo, kOptSuppressGoAhead, kIac, kWill, kOptSuppressGoAhead, kIac, kDont, kOptEcho},
                        kLineSettings}),
                   true, false},
        // Notifications of line and modem state, and a signature, are read and dropped, with the
        // unit's bytes between them kept in order; a doubled IAC inside a notification is no data.
        DecodeCase{"notifications_dropped",
                   Cat({kServerHello, kAcks,
                        {0x01, kIac, kSb, kOptComPort, 107, 0x30, kIac, kSe, 0x02, kIac, kSb, kOptComPort, 106, kIac,
                         kIac, kIac, kSe, 0x03, kIac, kSb, kOptComPort, 100, 's', 'i', 'g', kIac, kSe}}),
                   {0x01, 0x02, 0x03},
                   Cat({{kIac, kDo, kOptSuppressGoAhead, kIac, kWill, kOptSuppressGoAhead, kIac, kDont, kOptEcho},
                        kLineSettings}),
                   true, false},
        DecodeCase{"nop_and_go_ahead_carry_nothing", {0x10, kIac, 241, 0x11, kIac, 249, 0x12}, {0x10, 0x11, 0x12}, {},
                   false, false},
        DecodeCase{"unknown_options_refused",
                   {kIac, kDo, 24, kIac, kWill, 31, kIac, kDo, kOptEcho},
                   {},
                   {kIac, kWont, 24, kIac, kDont, 31, kIac, kWont, kOptEcho},
                   false,
                   false},
        DecodeCase{"com_port_refused", {kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDont, kOptComPort}, {},
                   {}, false, true},
        DecodeCase{"binary_refused_by_the_server", {kIac, kWont, kOptBinary}, {}, {}, false, true},
        DecodeCase{"binary_refused_for_the_client", {kIac, kDont, kOptBinary}, {}, {}, false, true},
        // A server that cannot run at 38400 answers with the rate it kept.
        DecodeCase{"other_baud_acknowledged",
                   Cat({{kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDo, kOptComPort},
                        {kIac, kSb, kOptComPort, 101, 0, 0, 0x25, 0x80, kIac, kSe}}),
                   {},
                   kLineSettings,
                   false,
                   true},
        DecodeCase{"acks_without_binary_leave_the_line_unset",
                   Cat({{kIac, kDo, kOptComPort}, kAcks}), {}, kLineSettings, false, false},
        // An option turned off after it was on is confirmed once; asked again it is not re-offered.
        DecodeCase{"sga_turned_off_confirmed",
                   {kIac, kWill, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead, kIac, kWont,
                    kOptSuppressGoAhead},
                   {},
                   {kIac, kDo, kOptSuppressGoAhead, kIac, kDont, kOptSuppressGoAhead},
                   false,
                   false},
        // A request repeated, however often, is answered once: the answer is owed to a change of the
        // option's state, and a refused option's state never changes.
        DecodeCase{"repeated_requests_answered_once",
                   Cat({{kIac, kDo, kOptEcho, kIac, kDo, kOptEcho, kIac, kWill, 31, kIac, kDont, kOptEcho},
                        {kIac, kDo, kOptEcho, kIac, kWill, 31, kIac, kDo, kOptEcho, kIac, kWill, 31}}),
                   {},
                   {kIac, kWont, kOptEcho, kIac, kDont, 31},
                   false,
                   false},
        // An option the server turns on and off: each change confirmed once, and no more.
        DecodeCase{"ping_pong_confirmed_per_change",
                   {kIac, kWill, kOptSuppressGoAhead, kIac, kWill, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead,
                    kIac, kWill, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead},
                   {},
                   {kIac, kDo, kOptSuppressGoAhead, kIac, kDont, kOptSuppressGoAhead, kIac, kDo, kOptSuppressGoAhead,
                    kIac, kDont, kOptSuppressGoAhead},
                   false,
                   false},
        // A subnegotiation broken off by another command: the command counts, the rest is data.
        DecodeCase{"unterminated_subnegotiation",
                   {kIac, kSb, kOptComPort, 107, kIac, kDo, 24, 0x55},
                   {0x55},
                   {kIac, kWont, 24},
                   false,
                   false},
        // Longer than any answer: kept within its bound, and the stream goes on after it.
        DecodeCase{"overlong_subnegotiation", Cat({{kIac, kSb, kOptComPort, 101}, Bytes(200, 0x41), {kIac, kSe, 0x66}}),
                   {0x66}, {}, false, true}));

// Binary mode taken back, either way, once the line is set: the connection can no longer carry
// 0xFF as it is. Before the line is set the same is a refusal; other options going do not count.
TEST(TelnetBinaryLost, AfterTheLineIsSetOnlyBinaryGoingCounts) {
  struct Case {
    const char* name;
    Bytes after;  // once the line is set
    bool lost;
    Bytes reply;
  } cases[] = {
      {"dont_binary", {kIac, kDont, kOptBinary}, true, {kIac, kWont, kOptBinary}},
      {"wont_binary", {kIac, kWont, kOptBinary}, true, {kIac, kDont, kOptBinary}},
      {"sga_off", {kIac, kWill, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead}, false,
       {kIac, kDo, kOptSuppressGoAhead, kIac, kDont, kOptSuppressGoAhead}},
      {"binary_asked_again", {kIac, kDo, kOptBinary, kIac, kWill, kOptBinary}, false, {}},
  };
  for (const Case& c : cases) {
    Codec codec;
    codec.Greeting();
    Bytes data, reply;
    codec.Decode(Cat({{kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDo, kOptComPort}, kAcks}), data, reply);
    ASSERT_TRUE(codec.LineSet()) << c.name;
    reply.clear();
    codec.Decode(c.after, data, reply);
    EXPECT_EQ(codec.BinaryLost(), c.lost) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
  Codec early;
  early.Greeting();
  Bytes data, reply;
  early.Decode(Bytes{kIac, kDo, kOptBinary, kIac, kDont, kOptBinary}, data, reply);
  EXPECT_TRUE(early.Refused());
  EXPECT_FALSE(early.BinaryLost());
}

TEST(TelnetEscape, DoublesEveryFfAndNothingElse) {
  Bytes wire;
  Escape(Bytes{0x75, 0xFF, 0x00, 0xFF, 0xFF, 0xFE}, wire);
  EXPECT_EQ(wire, (Bytes{0x75, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
}

// Every byte value survives escaping and decoding, also a chunk of nothing but 0xFF.
TEST(TelnetEscape, DecodesBackToTheSameBytes) {
  for (const Bytes& data : {Bytes(128, 0xFF), [] {
         Bytes all;
         for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
         return all;
       }()}) {
    Bytes wire;
    Escape(data, wire);
    Codec codec;
    Bytes back;
    Bytes reply;
    codec.Decode(wire, back, reply);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(reply.empty());
  }
}

struct NameCase {
  const char* name;
  bool network;
  std::optional<NetworkProtocol> protocol;  // nullopt: not well formed
  const char* host;
  std::uint16_t port;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class NetworkPortNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(NetworkPortNames, ParseAsWritten) {
  const NameCase& c = GetParam();
  EXPECT_EQ(IsNetworkPortName(c.name), c.network);
  const auto parsed = ParseNetworkPort(c.name);
  ASSERT_EQ(parsed.has_value(), c.protocol.has_value());
  if (!parsed) return;
  EXPECT_EQ(parsed->protocol, *c.protocol);
  EXPECT_EQ(parsed->host, c.host);
  EXPECT_EQ(parsed->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NetworkPortNames,
    ::testing::Values(NameCase{"rfc2217://127.0.0.1:2217", true, NetworkProtocol::Rfc2217, "127.0.0.1", 2217},
                      NameCase{"socket://ccu-room12.local:4001", true, NetworkProtocol::Raw, "ccu-room12.local", 4001},
                      NameCase{"RFC2217://Server:1", true, NetworkProtocol::Rfc2217, "Server", 1},
                      NameCase{"socket://[::1]:65535", true, NetworkProtocol::Raw, "::1", 65535},
                      NameCase{"socket://[fe80::1]", true, std::nullopt, "", 0},
                      NameCase{"socket://[::1]x:5", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://host", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://:2217", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://host:", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://host:0", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://host:65536", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://host:22x", true, std::nullopt, "", 0},
                      NameCase{"rfc2217://host:2217/", true, std::nullopt, "", 0},
                      NameCase{"socket://a b:1", true, std::nullopt, "", 0},
                      NameCase{"ttyUSB0", false, std::nullopt, "", 0},
                      NameCase{"/dev/pts/3", false, std::nullopt, "", 0},
                      NameCase{"COM3", false, std::nullopt, "", 0},
                      NameCase{"tcp://host:1", false, std::nullopt, "", 0},
                      NameCase{"", false, std::nullopt, "", 0}));

TEST(NetworkPortNames, HostAndPortForMessages) {
  EXPECT_EQ(HostAndPort(*ParseNetworkPort("rfc2217://10.0.0.5:2217")), "10.0.0.5:2217");
  EXPECT_EQ(HostAndPort(*ParseNetworkPort("socket://[::1]:7")), "[::1]:7");
}

}  // namespace
}  // namespace ccu
