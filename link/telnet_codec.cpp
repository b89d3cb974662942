/*
 * Splits the Telnet stream into the unit's bytes and the answers owed to the server, with a state
 * machine that takes one byte at a time. Greeting marks options as asked for and has to come
 * before the first Decode, which hands option commands to OnVerb and closed subnegotiations to
 * OnSubnegotiation. Those two update the option table and the acknowledgement bits that LineSet
 * reads, and wasSet_ latches once the line is set. From then on, losing binary mode counts as
 * BinaryLost, no longer as a refusal.
 */
#include "link/telnet_codec.h"

#include <algorithm>

namespace ccu::telnet {

namespace {

// Options this side performs, and those it lets the server perform. Suppress-go-ahead costs
// nothing and servers offer it first; echo would send the requests back and is refused.
bool WantUs(std::uint8_t option) {
  return option == kOptBinary || option == kOptComPort || option == kOptSuppressGoAhead;
}
bool WantHim(std::uint8_t option) { return option == kOptBinary || option == kOptSuppressGoAhead; }

// Byte by byte: GCC 12 warns wrongly about inserting a braced list into an empty vector.
void Command(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(kIac);
  out.push_back(verb);
  out.push_back(option);
}

void ComPort(std::vector<std::uint8_t>& out, std::uint8_t command, std::span<const std::uint8_t> value) {
  out.push_back(kIac);
  out.push_back(kSb);
  out.push_back(kOptComPort);
  out.push_back(command);
  // A bare 0xFF in the value would read as the start of the closing IAC SE.
  Escape(value, out);
  out.push_back(kIac);
  out.push_back(kSe);
}

// Bits 0 to 3, numbered as OnSubnegotiation passes them to check.
constexpr std::uint8_t kAllAcked = 0x0F;

// Network byte order.
constexpr std::array<std::uint8_t, 4> kBaudBytes{static_cast<std::uint8_t>(kBaudRate >> 24),
                                                 static_cast<std::uint8_t>(kBaudRate >> 16),
                                                 static_cast<std::uint8_t>(kBaudRate >> 8),
                                                 static_cast<std::uint8_t>(kBaudRate)};

}  // namespace

void Escape(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire) {
  for (const std::uint8_t b : data) {
    wire.push_back(b);
    if (b == kIac) wire.push_back(kIac);
  }
}

// WantYes makes the server's DO or WILL an answer to this offer, so OnVerb does not repeat the
// WILL or DO. From No, the same verb would be a new request and be answered.
std::vector<std::uint8_t> Codec::Greeting() {
  std::vector<std::uint8_t> out;
  Command(out, kWill, kOptBinary);
  options_[kOptBinary].us = Side::WantYes;
  Command(out, kDo, kOptBinary);
  options_[kOptBinary].him = Side::WantYes;
  Command(out, kWill, kOptComPort);
  options_[kOptComPort].us = Side::WantYes;
  return out;
}

bool Codec::LineSet() const {
  // WantYes is not enough: the server must have agreed. Nothing clears refused_, so one refusal
  // keeps this false for good.
  return !refused_ && options_[kOptBinary].us == Side::Yes && options_[kOptBinary].him == Side::Yes &&
         options_[kOptComPort].us == Side::Yes && acked_ == kAllAcked;
}

void Codec::SendLineSettings(std::vector<std::uint8_t>& reply) const {
  ComPort(reply, kSetBaudRate, kBaudBytes);
  ComPort(reply, kSetDataSize, std::span(&kDataBits, 1));
  ComPort(reply, kSetParity, std::span(&kParityNone, 1));
  ComPort(reply, kSetStopSize, std::span(&kStopBitsOne, 1));
}

void Codec::Decode(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& data,
                   std::vector<std::uint8_t>& reply) {
  // state_ outlives the call, so a command split between reads resumes: IAC DO ending one call and
  // 44 starting the next still make DO COM-PORT.
  for (const std::uint8_t b : wire) {
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          data.push_back(b);
        }
        break;
      case State::Iac:
        if (b == kIac) {
          data.push_back(kIac);
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::Verb;
        } else if (b == kSb) {
          state_ = State::SbOption;
        } else {
          state_ = State::Data;  // NOP, GA, a stray SE and the like carry nothing for the line
        }
        break;
      case State::Verb:
        OnVerb(verb_, b, reply);
        state_ = State::Data;
        break;
      case State::SbOption:
        sbOption_ = b;
        sb_.clear();
        state_ = State::SbData;
        break;
      case State::SbData:
        if (b == kIac) {
          state_ = State::SbIac;
        } else if (sb_.size() < kMaxSubnegotiation) {
          // Past the limit bytes are dropped but the state stays, so the surplus never leaks into
          // data while IAC SE is awaited.
          sb_.push_back(b);
        }
        break;
      case State::SbIac:
        if (b == kIac) {
          if (sb_.size() < kMaxSubnegotiation) sb_.push_back(kIac);
          state_ = State::SbData;
        } else if (b == kSe) {
          OnSubnegotiation();
          state_ = State::Data;
        } else {
          // An unterminated subnegotiation: dropped, and this IAC taken as a command of its own.
          state_ = State::Iac;
          // b is neither IAC nor SE here, so the nested call only moves the state on and goes no
          // deeper. With IAC DO inside a subnegotiation, it stores DO as the verb and the next
          // byte is its option.
          Decode(std::span(&b, 1), data, reply);
        }
        break;
    }
  }
}

void Codec::OnVerb(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& reply) {
  Option& o = options_[option];
  const bool binary = option == kOptBinary;
  switch (verb) {
    case kDo:
      if (o.us == Side::Yes) return;  // already so: no answer, or two sides could loop
      if (!WantUs(option)) {
        if (!o.usRefused) Command(reply, kWont, option);
        o.usRefused = true;
        return;
      }
      // From WantYes the DO answers an offer already sent, and a second WILL would be superfluous.
      if (o.us == Side::No) Command(reply, kWill, option);
      o.us = Side::Yes;
      if (option == kOptComPort) SendLineSettings(reply);
      break;
    case kDont:
      if (o.us == Side::No) return;
      // Only an option in force needs its end confirmed; from WantYes the DONT is itself the
      // answer.
      if (o.us == Side::Yes) {
        Command(reply, kWont, option);
        if (binary && wasSet_) binaryLost_ = true;
      }
      // Asked for and refused (WANTYES), or taken back: the line cannot be set without it.
      if (option != kOptSuppressGoAhead && !wasSet_) refused_ = true;
      o.us = Side::No;
      break;
    case kWill:
      if (o.him == Side::Yes) return;
      if (!WantHim(option)) {
        if (!o.himRefused) Command(reply, kDont, option);
        o.himRefused = true;
        return;
      }
      if (o.him == Side::No) Command(reply, kDo, option);
      o.him = Side::Yes;
      break;
    case kWont:
      if (o.him == Side::No) return;
      if (o.him == Side::Yes) {
        Command(reply, kDont, option);
        if (binary && wasSet_) binaryLost_ = true;
      }
      if (binary && !wasSet_) refused_ = true;
      o.him = Side::No;
      break;
    default:
      return;
  }
  // The early returns above skip this because they leave the sides of the option unchanged.
  NoteLineSet();
}

void Codec::OnSubnegotiation() {
  // Only the answers to the line settings matter; notifications and anything else are dropped.
  if (sbOption_ != kOptComPort || sb_.empty()) return;
  const std::uint8_t command = sb_[0];
  // The empty case has returned above, so the size cannot wrap below zero.
  const std::span<const std::uint8_t> value(sb_.data() + 1, sb_.size() - 1);
  auto check = [&](int bit, std::span<const std::uint8_t> asked) {
    // Length and bytes must both match. For 38400 (0x9600) the reply is 101 followed by 00 00 96
    // 00, which sets bit 0; another rate sets refused_ instead.
    if (value.size() == asked.size() && std::equal(value.begin(), value.end(), asked.begin())) {
      acked_ |= static_cast<std::uint8_t>(1u << bit);
    } else {
      refused_ = true;
    }
  };
  switch (command) {
    case kServerReply + kSetBaudRate:
      check(0, kBaudBytes);
      break;
    case kServerReply + kSetDataSize:
      check(1, std::span(&kDataBits, 1));
      break;
    case kServerReply + kSetParity:
      check(2, std::span(&kParityNone, 1));
      break;
    case kServerReply + kSetStopSize:
      check(3, std::span(&kStopBitsOne, 1));
      break;
    default:
      break;
  }
  NoteLineSet();
}

}  // namespace ccu::telnet
