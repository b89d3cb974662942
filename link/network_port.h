// Port names that reach a unit behind a serial device server: rfc2217://HOST:PORT (Telnet with the
// COM-PORT option) and socket://HOST:PORT (raw TCP, the server's port already at 38400 8N1).
// HOST is a name, an IPv4 address or an IPv6 address in brackets ([::1]).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ccu {

enum class NetworkProtocol : std::uint8_t { Rfc2217, Raw };

struct NetworkPort {
  NetworkProtocol protocol = NetworkProtocol::Raw;
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

// Whether the name asks for a network port at all (by its prefix, letter case not counting); a
// name that does is never opened as a local device, even when the rest of it is bad.
bool IsNetworkPortName(std::string_view name);
// The parts of a well-formed network port name; nullopt for anything else (no host, a port that is
// not 1 to 65535, a path or anything after the port).
std::optional<NetworkPort> ParseNetworkPort(std::string_view name);
// HOST:PORT as the name gave it, for messages: "127.0.0.1:2217", "[::1]:2217".
std::string HostAndPort(const NetworkPort& port);

}  // namespace ccu
