// The Telnet side of a serial device server spoken to as RFC 2217: binary mode both ways, the
// COM-PORT option with the line set to 38400 8N1, and 0xFF doubled as IAC IAC in the data both ways.
// Every other option is refused, and the server's notifications (line and modem state) are read and
// dropped. Options are negotiated as RFC 1143 says, so that no two sides can loop; and an option is
// answered once per change of its state, never once per request: a server that repeats a request
// (or floods it) gets one answer. Bytes in, bytes out: no sockets, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ccu::telnet {

inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kOptBinary = 0;
inline constexpr std::uint8_t kOptEcho = 1;
inline constexpr std::uint8_t kOptSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptComPort = 44;

// COM-PORT commands from the client; the server answers each with 100 added.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kServerReply = 100;

inline constexpr std::uint32_t kBaudRate = 38400;
inline constexpr std::uint8_t kDataBits = 8;
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kStopBitsOne = 1;

// Appends data to wire with every 0xFF doubled.
void Escape(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire);

class Codec {
 public:
  // A subnegotiation longer than this is not one of the server's short answers; the rest is dropped.
  static constexpr std::size_t kMaxSubnegotiation = 32;

  // What the client sends first: WILL and DO binary, WILL COM-PORT. The line settings follow once
  // the server has said DO COM-PORT.
  std::vector<std::uint8_t> Greeting();

  // Takes bytes from the server: the unit's bytes are appended to data, and whatever the server is
  // owed in answer (option replies, the line settings) to reply.
  void Decode(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& reply);

  // Binary mode both ways, the option agreed and 38400 8N1 acknowledged with those very values.
  bool LineSet() const;
  // The server refused binary mode or the option, or acknowledged other line settings than asked.
  bool Refused() const { return refused_; }
  // Binary mode was turned off, either way, after the line had been set: 0xFF and CR would no
  // longer cross as they are.
  bool BinaryLost() const { return binaryLost_; }

 private:
  enum class State : std::uint8_t { Data, Iac, Verb, SbOption, SbData, SbIac };
  // One side of an option, as RFC 1143 keeps it. This side never asks to turn an option off, so
  // the states WANTNO and the queue never occur. Refused: a request for an option this side will
  // not have was answered once; its state has not changed since, so a repeat gets no answer.
  enum class Side : std::uint8_t { No, Yes, WantYes };
  struct Option {
    Side us = Side::No;
    Side him = Side::No;
    bool usRefused = false;
    bool himRefused = false;
  };

  void OnVerb(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& reply);
  void NoteLineSet() {
    if (LineSet()) wasSet_ = true;
  }
  void OnSubnegotiation();
  void SendLineSettings(std::vector<std::uint8_t>& reply) const;

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::uint8_t sbOption_ = 0;
  std::vector<std::uint8_t> sb_;
  std::array<Option, 256> options_{};
  std::uint8_t acked_ = 0;  // one bit per line setting acknowledged as asked
  bool refused_ = false;
  bool wasSet_ = false;
  bool binaryLost_ = false;
};

}  // namespace ccu::telnet
