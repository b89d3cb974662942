// Writes the seed inputs of the harnesses: fuzz_seeds DIR makes DIR/receiver, DIR/code_text,
// DIR/ini_file, DIR/stored_image, DIR/telnet, DIR/network_stream, DIR/port_name,
// DIR/backup_label and DIR/manifest. The seeds are
// the cases worth starting from: every reply of the protocol, the length edges of the receive
// buffer (L = 0, 996, 997, 998, 0xFFFF), start bytes 0x75 and 0x7E inside payloads, truncated and
// mutated frames, floods; code texts from the grammar's edges; INI files with every line end, BOM,
// GBK, UTF-8, NUL bytes, duplicates; stored images whole, short, lower case, broken; a server's
// Telnet greeting, acknowledgements and notifications around replies full of 0xFF; port names of
// every spelling; labels with what no file name may hold; scripts of a server and the tool's calls
// for the network byte path; batch manifests of every shape.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ini_input.h"
#include "receiver_script.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ccu::fuzz::IniInput;
using ccu::fuzz::kPickKey;
using ccu::fuzz::kPickSection;
using ccu::fuzz::ReceiverScript;

std::string root;

void Write(const std::string& harness, const std::string& name, const std::string& bytes) {
  const std::string dir = root + "/" + harness;
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}
void Write(const std::string& harness, const std::string& name, const Bytes& bytes) {
  Write(harness, name, std::string(bytes.begin(), bytes.end()));
}

Bytes Reply(std::uint8_t cmd, const Bytes& payload) {
  const std::size_t l = payload.size() + 1;
  Bytes f{0x7E, static_cast<std::uint8_t>(l & 0xFF), static_cast<std::uint8_t>(l >> 8), cmd};
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

Bytes ChunkReply(std::uint16_t index, std::uint8_t fill) {
  Bytes p{static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  unsigned sum = 0;
  for (int k = 0; k < 128; ++k) {
    const auto b = static_cast<std::uint8_t>(fill + k);
    p.push_back(b);
    sum += b;
  }
  p.push_back(static_cast<std::uint8_t>(sum));
  return Reply(0xFD, p);
}

// Policy byte: bit per handler kind whose reply ends the tick
// (code ack, option read, option written, erased, chunk read, chunk written).
constexpr std::uint8_t kBoxes = 0x04 | 0x08;  // 0xE1 and 0xEE end the tick, as in the tool
constexpr std::uint8_t kAllBoxes = 0x3F;

void ReceiverSeeds() {
  const std::string h = "receiver";
  // Each reply of the protocol, whole, in its mode.
  Write(h, "replies-whole", ReceiverScript(kBoxes)
                                .Frame(0x05, 1).Frame(0x04, 1).Frame(0x07, 1).Frame(0x06, 1).Frame(0x08, 1)
                                .Poll(100)
                                .Frame(0xE0, 15, 1, 0).Frame(0xE1, 1).Poll(100)
                                .Mode(1).Raw(ChunkReply(0, 0)).Raw(ChunkReply(63, 7)).Poll(300)
                                .Mode(2).Frame(0xFB, 3, 0, 0).Poll(7)
                                .Frame(0xEE, 1).Poll(5)
                                .Bytes());
  // The same cut into polls of every size from 1 to 7.
  for (std::uint16_t cut = 1; cut <= 7; ++cut) {
    ReceiverScript s(kBoxes);
    s.Mode(1).Raw(ChunkReply(5, 0x70));
    for (int i = 0; i < 140 / cut + 1; ++i) s.Poll(cut);
    Write(h, "chunk-reply-polls-of-" + std::to_string(cut), s.Bytes());
  }
  // Length edges: L = 0 never completes; 996 and 997 fit the buffer (997 is the longest receivable
  // reply); 998 and 0xFFFF do not.
  Write(h, "length-0", ReceiverScript().Raw({0x7E, 0x00, 0x00, 0xE0, 1, 2, 3}).Poll(10).Quiet(49).Quiet(2)
                           .Frame(0xE0, 15).Poll(19).Bytes());
  Write(h, "length-996", ReceiverScript().Frame(0xE0, 995).Poll(500).Poll(500).Frame(0xE0, 15).Poll(19).Bytes());
  Write(h, "length-997", ReceiverScript().Frame(0xE0, 996, 0x7E, 0).Poll(999).Poll(1).Frame(0xE0, 15).Poll(19).Bytes());
  Write(h, "length-998", ReceiverScript().Frame(0xE0, 997, 0x7E, 0).Poll(1001).Quiet(50).Frame(0xE0, 15).Poll(19).Bytes());
  {
    Bytes big{0x7E, 0xFF, 0xFF, 0xE0};
    for (int i = 0; i < 1200; ++i) big.push_back(static_cast<std::uint8_t>(i * 7));
    Write(h, "length-ffff", ReceiverScript().Raw(big).Poll(600).Poll(700).Quiet(50).Frame(0xEE, 1).Poll(5).Bytes());
  }
  // Start bytes inside payloads, in every mode.
  for (std::uint8_t mode = 0; mode < 3; ++mode) {
    Write(h, "starts-in-payload-mode-" + std::to_string(mode),
          ReceiverScript(kAllBoxes).Mode(mode).Frame(0xFD, 134, 0x7E, 0).Frame(0xFB, 6, 0x75, 0)
              .Frame(0x04, 4, 0x7E, 0xF7).Poll(200).Quiet(3).Bytes());
  }
  // Truncated frames followed by a good one: dropped by the quiet counter, or swallowing it.
  for (std::uint16_t cut : {1, 2, 3, 4, 70, 134}) {
    Write(h, "truncated-" + std::to_string(cut),
          ReceiverScript(kBoxes).Mode(1).Raw(ChunkReply(1, 0)).Truncate(cut).Poll(200).Quiet(51)
              .Raw(ChunkReply(2, 0)).Truncate(cut).Raw(ChunkReply(3, 0)).Poll(400).Quiet(60).Bytes());
  }
  // One byte dropped, one bit flipped, one byte inserted in a chunk reply.
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    for (std::uint16_t pos : {0, 1, 2, 3, 4, 60, 134}) {
      Write(h, "mutated-" + std::to_string(kind) + "-at-" + std::to_string(pos),
            ReceiverScript(kBoxes).Mode(1).Raw(ChunkReply(9, 0x10)).Mutate(kind, pos, 0x04).Raw(ChunkReply(10, 0x10))
                .Poll(100).Poll(100).Poll(100).Quiet(60).Bytes());
    }
  }
  // Noise without a start byte in front of a reply; a stray start byte in front of one.
  Write(h, "noise-then-reply", ReceiverScript(kBoxes).Raw({0x00, 0x75, 0xFF, 0x13, 0x11, 0x7D}).Frame(0xE0, 15).Poll(30).Bytes());
  Write(h, "stray-start", ReceiverScript(kBoxes).Raw({0x7E}).Frame(0xE0, 15).Poll(30).Quiet(50).Frame(0xE0, 15).Poll(30).Bytes());
  // Two replies in one poll: both dispatched, unless the first ends the tick.
  Write(h, "two-in-one-poll", ReceiverScript(kBoxes).Frame(0xE0, 15).Frame(0xE1, 1).Poll(40)
                                  .Frame(0xE1, 1).Frame(0xE0, 15).Poll(40).Quiet(60).Bytes());
  // Boxes that run ticks while open, with bytes arriving meanwhile; a time-out box.
  Write(h, "box-runs-ticks", ReceiverScript().Policy(kAllBoxes, (8 << 2) | 3).Frame(0xE1, 1).Frame(0xE0, 15)
                                 .Frame(0xEE, 1).Poll(5).Quiet(60).Bytes());
  Write(h, "timeout-box", ReceiverScript().Policy(kBoxes, (4 << 2) | 2).Mode(1 | 4 | (5 << 3)).Quiet(6)
                              .Frame(0xE0, 15).Poll(19).Bytes());
  // Bytes reported between ticks: a chunk reply over arrivals of every size from 1 to 5 with ticks
  // among them; a box opened from an arrival whose loop runs ticks and further arrivals; a time-out
  // that arrivals of nothing it waits for do not move.
  for (std::uint16_t cut = 1; cut <= 5; ++cut) {
    ReceiverScript s(kBoxes);
    s.Mode(1 | 4 | (31 << 3)).Raw(ChunkReply(6, 0x31));
    for (int i = 0; i < 140 / cut + 1; ++i) {
      s.Arrival(cut);
      if (i % 3 == 0) s.Quiet(1);
    }
    Write(h, "chunk-reply-arrivals-of-" + std::to_string(cut), s.Quiet(60).Bytes());
  }
  Write(h, "box-from-arrival", ReceiverScript().Policy(kAllBoxes, (9 << 2) | 3).Frame(0xE1, 1).Frame(0xE0, 15)
                                   .Frame(0xEE, 1).Frame(0xE0, 15).Arrival(5).Quiet(60).Arrival(19).Bytes());
  Write(h, "timeout-among-arrivals", ReceiverScript().Policy(kBoxes, (5 << 2) | 2).Mode(1 | 4 | (4 << 3))
                                         .Frame(0xFB, 3).Raw({0x00, 0x13}).Arrival(7).Quiet(1).Arrival(2)
                                         .Quiet(3).Frame(0xE0, 15).Arrival(19).Quiet(60).Bytes());
  // A flood: 4096 bytes waiting are discarded, 4095 are all read.
  {
    Bytes flood;
    for (int i = 0; i < 30; ++i) {
      const Bytes r = ChunkReply(static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i));
      flood.insert(flood.end(), r.begin(), r.end());
    }
    flood.resize(4096, 0x00);
    Write(h, "flood-4096", ReceiverScript(kBoxes).Mode(1).Raw(flood).Poll(4096).Frame(0xE0, 15).Poll(19).Bytes());
    flood.resize(4095);
    Write(h, "flood-4095", ReceiverScript().Mode(1).Raw(flood).Poll(4095).Quiet(60).Bytes());
  }
  // Unknown commands and replies for another mode are ignored.
  Write(h, "ignored", ReceiverScript(kAllBoxes).Mode(2).Frame(0x10, 3).Raw(ChunkReply(4, 1)).Frame(0x05, 1)
                          .Mode(1).Frame(0xFB, 3).Frame(0xE0, 15).Poll(400).Bytes());
}

void CodeTextSeeds() {
  const std::string h = "code_text";
  const std::vector<std::string> texts = {
      "", "   ", "A5", "a5B6", "1 2 3 ", "1 2 3", "123 ", "1234", "123", "ABC", " A5 ", "A5,B6", "0xA5", "A5\t",
      "A5\r\n", "AABB", "F F ", "G", "ff FF fF Ff", "0 ", "5 5 5 ", "\xE4\xB8\xAD", "A\xD6\xD0", std::string("A5 \0 B6", 7),
      "06 14 00 04 00 34 11 00 00 5D", "BE EF 03 06 00 BA D2 01 00 00 60 01 00", "2A 70 6F 77 3D 6F 6E 23 0D",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) Write(h, "text-" + std::to_string(i), texts[i]);
  std::string longest;  // 496 bytes, the longest code a slot takes
  for (int i = 0; i < 496; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X ", i & 0xFF);
    longest += b;
  }
  Write(h, "code-496", longest);
}

const std::string kGbkCaption = "\xD6\xD0\xBF\xD8";        // 中控 in GBK
const std::string kUtf8Caption = "\xE4\xB8\xAD\xE6\x8E\xA7";  // 中控 in UTF-8
const std::string kBom = "\xEF\xBB\xBF";

std::string ConfigFile(const std::string& eol, const std::string& caption) {
  return "[Opt]" + eol + "Caption=" + caption + eol + "[COM]" + eol + "COM=COM3" + eol + "[Option]" + eol +
         "Open=06 14 00" + eol + "Close=0" + eol + "BaudRate=9600" + eol + "Parity=0" + eol;
}

void IniSeeds() {
  const std::string h = "ini_file";
  int n = 0;
  const auto seed = [&](std::uint8_t flags, std::string section, std::string key, std::string value, std::string file) {
    IniInput in;
    in.flags = flags;
    in.section = std::move(section);
    in.key = std::move(key);
    in.value = std::move(value);
    in.probeSection = "Option";
    in.probeKey = "Open";
    in.file = std::move(file);
    Write(h, "seed-" + std::to_string(n++), in.Serialize());
  };
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    seed(0, "Option", "Close", "A5 B6", ConfigFile(eol, kGbkCaption));
    seed(0, "Option", "Video", "0", ConfigFile(eol, kGbkCaption));
    seed(0, "McuData", "0", std::string(256, 'F'), ConfigFile(eol, kGbkCaption));
    seed(0, "Opt", "Caption", "\xE4\xB8\xAD\xE6\x8E\xA7", ConfigFile(eol, kUtf8Caption));
    seed(kPickSection | kPickKey, "", "", "1", ConfigFile(eol, kGbkCaption));
    seed(0, "COM", "Parity", "\xE5\xA5\x87\xE6\xA0\xA1\xE9\xAA\x8C", kBom + ConfigFile(eol, kUtf8Caption));
  }
  // UTF-16 files as Notepad writes them, both byte orders, one of odd length; values with blanks and quotes.
  const auto utf16 = [](const std::string& ascii, bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
      out += big ? '\0' : c;
      out += big ? c : '\0';
    }
    return out;
  };
  seed(0, "Option", "Open", " 1 2 ", utf16(ConfigFile("\r\n", "x"), false));
  seed(kPickSection | kPickKey, "", "", "\xE4\xB8\xAD", utf16(ConfigFile("\n", "x"), true));
  seed(0, "COM", "PreFile", "'q'", utf16(ConfigFile("\r\n", "x"), false) + "\x01");
  seed(0, "Option", "Close", "\tCC\t", "[Option]\r\nOpen = \"A5\"  \r\nClose='1 2 3 '\t\r\n");
  seed(0, "Opt", "Caption", "\xE4\xB8\xAD\xE6\x8E\xA7", "");
  seed(0, "Opt", "Caption", "x", kBom);
  seed(0, "Option", "Open", "1", "[Option]\r\nOpen=0");  // no line end at the end
  seed(0, "New", "Key", "v", "[Option]\r\nOpen=0");
  seed(0, "option", "OPEN", "2", "[Option]\r\nOpen=0\r\n[OPTION]\r\nopen=1\r\nOpen=2\r\n");  // duplicates
  seed(0, "Option", "Open", "3", "Open=before any section\r\n; comment\r\n[Option]\r\n\r\n; c\r\nClose=1\r\n\r\n");
  seed(0, "Option", "Open", "4", std::string("[Option]\r\nOpen=\0\0\0\r\n\0[x]\r\n", 22));
  seed(0, "Option", "Open", "5", "[Option\r\nOpen=0\r\n[ Option ]  trailing\r\n  Open  =  spaced  \r\n");
  seed(0, "Option", "Open", "6", "[Option]\r\nOpen=\xFF\xFE\x80\x81\r\nClose=\xD6\r\n");  // invalid GBK
  seed(0, "Option", "Open", "7", "[Option]\r\nOpen=" + kUtf8Caption + "\r\nClose=\xFF\r\n");  // mixed
  seed(0, "S", "K", "v", std::string(3000, 'x') + "\r\n[S]\r\nK=" + std::string(2000, 'y'));  // long lines
  seed(0, "Option", "Open", "\xE5\x81\xB6", ConfigFile("\r\n", kGbkCaption));  // a GBK-encodable value
  seed(0, "Option", "Open", "\xF0\x9F\x98\x80", ConfigFile("\r\n", kGbkCaption));  // not encodable in GBK
  seed(0, "Option", "Open", "a\r\nb", ConfigFile("\r\n", kGbkCaption));            // a line break: refused
  // 錧 is E5 5D in GBK: its second byte is ']', so it cannot stand in a section header.
  seed(0, "\xE9\x8C\xA7", "Key", "v", "");
  seed(0, "Option", "\xE9\x8C\xA7", "v", ConfigFile("\r\n", kGbkCaption));
}

std::string ChunkText(int index, bool lower) {
  std::string s;
  for (int k = 0; k < 128; ++k) {
    char b[4];
    std::snprintf(b, sizeof b, lower ? "%02x" : "%02X", (index * 31 + k * 7) & 0xFF);
    s += b;
  }
  return s;
}

std::string Image(const std::string& eol, bool lower, int missing = -1, int shortKey = -1, int badChar = -1) {
  std::string s = "[Opt]" + eol + "Caption=" + kGbkCaption + eol + "[McuData]" + eol;
  for (int i = 0; i < 64; ++i) {
    if (i == missing) continue;
    std::string t = ChunkText(i, lower);
    if (i == shortKey) t.pop_back();
    if (i == badChar) t[100] = 'G';
    s += std::to_string(i) + "=" + t + eol;
  }
  return s;
}

void StoredImageSeeds() {
  const std::string h = "stored_image";
  Write(h, "whole-crlf", Image("\r\n", false));
  Write(h, "whole-lf-lower", Image("\n", true));
  Write(h, "whole-cr", Image("\r", false));
  Write(h, "whole-bom", kBom + Image("\r\n", false));
  Write(h, "key-41-missing", Image("\r\n", false, 41));
  Write(h, "key-0-short", Image("\r\n", false, -1, 0));
  Write(h, "key-40-not-hex", Image("\r\n", false, -1, -1, 40));
  Write(h, "no-section", ConfigFile("\r\n", kGbkCaption));
  Write(h, "empty", std::string());
  Write(h, "duplicate-section", "[McuData]\r\n0=0\r\n" + Image("\r\n", false));
  Write(h, "one-chunk-text", ChunkText(3, false));
  Write(h, "one-chunk-text-lower", ChunkText(3, true));
}

// A cut byte, then what a server sends: ser2net's greeting and acknowledgements, notifications,
// replies with doubled 0xFF, refusals, a subnegotiation left open.
void TelnetSeeds() {
  const std::string h = "telnet";
  const Bytes hello = {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44};
  const Bytes acks = {255, 250, 44, 101, 0, 0, 0x96, 0, 255, 240, 255, 250, 44, 102, 8, 255, 240,
                      255, 250, 44, 103, 1, 255, 240, 255, 250, 44, 104, 1, 255, 240};
  const Bytes notify = {255, 250, 44, 107, 0x30, 255, 240, 255, 250, 44, 106, 0x60, 255, 240};
  Bytes ffChunk;
  for (const std::uint8_t b : ChunkReply(3, 0xFF)) {
    ffChunk.push_back(b);
    if (b == 0xFF) ffChunk.push_back(0xFF);
  }
  const auto seed = [&](const std::string& name, std::uint8_t cut, std::initializer_list<Bytes> parts) {
    Bytes s{cut};
    for (const Bytes& p : parts) s.insert(s.end(), p.begin(), p.end());
    Write(h, name, s);
  };
  seed("ser2net-session", 0, {hello, acks, notify, ffChunk, notify, ffChunk});
  seed("ser2net-session-cut", 7, {hello, acks, ffChunk, notify});
  seed("com-port-refused", 3, {{255, 253, 0, 255, 251, 0, 255, 254, 44}});
  seed("other-baud", 1, {hello, {255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}});
  seed("open-subnegotiation", 5, {hello, {255, 250, 44, 107, 0x11, 255, 253, 24}, ffChunk});
  seed("toggling", 2, {{255, 251, 3, 255, 252, 3, 255, 251, 3, 255, 253, 44, 255, 254, 44, 255, 253, 44}});
}

// Scripts for the network port's byte path (see fuzz_network_stream.cpp): op byte, argument.
void NetworkStreamSeeds() {
  const std::string h = "network_stream";
  const Bytes hello = {255, 253, 0, 255, 251, 0, 255, 253, 44};
  const Bytes acks = {255, 250, 44, 101, 0, 0, 0x96, 0, 255, 240, 255, 250, 44, 102, 8, 255, 240,
                      255, 250, 44, 103, 1, 255, 240, 255, 250, 44, 104, 1, 255, 240};
  const auto send = [](Bytes& s, const Bytes& b) {
    s.push_back(0);
    s.push_back(static_cast<std::uint8_t>(b.size()));
    s.insert(s.end(), b.begin(), b.end());
  };
  const auto op = [](Bytes& s, std::uint8_t o, std::uint8_t arg) {
    s.push_back(o);
    s.push_back(arg);
  };
  {  // an open done right, a reply, a request, the server taking it
    Bytes s{0};
    send(s, hello);
    send(s, acks);
    op(s, 2, 0);
    send(s, {0x7E, 0x04, 0x00, 0xFB, 0xFF, 0xFF, 0x00});
    op(s, 2, 0);
    op(s, 4, 1);
    op(s, 5, 8);
    op(s, 7, 0);
    op(s, 2, 0);
    Write(h, "open-reply-request", s);
  }
  for (const bool raw : {false, true}) {  // a flood, polled and purged as ticks come
    Bytes s{static_cast<std::uint8_t>(raw ? 1 : 0)};
    for (int k = 0; k < 40; ++k) {
      send(s, Bytes(255, k % 2 == 0 ? 0x00 : 0xFF));
      op(s, 2, 0);
      op(s, 3, 0);
      op(s, 1, 1);
    }
    Write(h, raw ? "zero-flood-raw" : "zero-and-iac-flood", s);
  }
  {  // requests the server never takes, the clock running on
    Bytes s{0};
    send(s, hello);
    send(s, acks);
    for (int k = 0; k < 30; ++k) {
      op(s, 5, 255);
      op(s, 1, 20);
      op(s, 2, 0);
    }
    Write(h, "never-read", s);
  }
  {  // the same request over and over, and an option turned on and off, never read
    Bytes s{0};
    Bytes flood;
    for (int k = 0; k < 40; ++k) flood.insert(flood.end(), {255, 253, 1, 255, 251, 3, 255, 252, 3});
    for (int k = 0; k < 20; ++k) {
      send(s, Bytes(flood.begin(), flood.begin() + 252));
      op(s, 2, 0);
      op(s, 1, 30);
    }
    Write(h, "requests-and-ping-pong", s);
  }
}

// Manifests: every column in another order, quotes with commas, doubled quotes and line breaks,
// CRLF, a BOM, blank lines, options by name and caption, each of the refusals.
void ManifestSeeds() {
  const std::string good =
      "room,port,backup,codes,options,download\n"
      "A101,/dev/ttyUSB0,backups,sets/a.ini,CheckBoxBuzzer=1 CloseSysDlyTime=3,images/a.ini\n"
      "\"B 2, north\",socket://10.0.0.5:4001,,,\"开启蜂鸣器=0\t投影机关机延时=9\",\n";
  Write("manifest", "good", good);
  Write("manifest", "crlf-bom", "\xEF\xBB\xBFport,room\r\nCOM3,1\r\n\r\nCOM4,\"say \"\"x\"\"\"\r\n");
  Write("manifest", "multiline", "room,port,options\n\"a\nb\",p,\"CheckBox1=1\nCheckBox2=0\"\n");
  Write("manifest", "open-quote", "room,port\n\"1,a\n");
  Write("manifest", "twice", "room,port\n1,a\n1,a\n2,\n");
  Write("manifest", "bad-options", "room,port,options\n1,a,CheckBoxBuzer=1 CheckBox1=7 =1 x\n");
  Write("manifest", "header-only", "room,port,room\n");
  Write("manifest", "cells", "room,port\n1,a,b,c\n");
}

}  // namespace

// Port names of every spelling: local, under /dev, Windows, both network prefixes, IPv6, bad ports,
// and names with control and direction characters.
void PortNameSeeds() {
  const char* names[] = {"ttyUSB0", "pts/4", "/dev/pts/4", "/dev//pts/./4", "COM3", "com10", "\\\\.\\COM10",
                         "rfc2217://10.0.0.5:4001", "socket://Server.local:4002", "SOCKET://[::1]:2217",
                         "socket://host:0", "socket://host:65536", "rfc2217://:4001", "socket://h:1/x",
                         "pts/4\x1b[2J", "\xe2\x80\xae" "4stp", "\xff\xfe", ""};
  int i = 0;
  for (const char* n : names) Write("port_name", "name-" + std::to_string(i++), std::string(n));
}

// Labels: rooms in Chinese, forbidden characters, blanks and dots at the ends, direction marks,
// one just over the bound with a character across it.
void BackupLabelSeeds() {
  const std::string labels[] = {"教室101", "A<B>C:D\"E/F\\G|H?I*", "  room  ", "room...", "a\tb\r\n",
                                "\xe2\x80\xae\xe2\x81\xa6x", std::string(59, 'a') + "教", "\xc2\x85", "CON", "."};
  int i = 0;
  for (const std::string& l : labels) Write("backup_label", "label-" + std::to_string(i++), l);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  root = argv[1];
  mkdir(root.c_str(), 0755);
  ReceiverSeeds();
  CodeTextSeeds();
  IniSeeds();
  StoredImageSeeds();
  TelnetSeeds();
  PortNameSeeds();
  BackupLabelSeeds();
  NetworkStreamSeeds();
  ManifestSeeds();
  return 0;
}
