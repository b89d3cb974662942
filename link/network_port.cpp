/*
 * Recognises and takes apart the names of network ports, purely as text: nothing is resolved or
 * connected here. The prefix selects the protocol, then the rest is split into host and port, with
 * brackets setting off an IPv6 address. HostAndPort puts the two back together for display.
 */
#include "link/network_port.h"

#include <cctype>

namespace ccu {

namespace {

constexpr std::string_view kRfc2217Prefix = "rfc2217://";
constexpr std::string_view kRawPrefix = "socket://";

// Only text is lower-cased, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool HostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

}  // namespace

bool IsNetworkPortName(std::string_view name) {
  return StartsWithNoCase(name, kRfc2217Prefix) || StartsWithNoCase(name, kRawPrefix);
}

std::optional<NetworkPort> ParseNetworkPort(std::string_view name) {
  NetworkPort result;
  std::string_view rest;
  if (StartsWithNoCase(name, kRfc2217Prefix)) {
    result.protocol = NetworkProtocol::Rfc2217;
    rest = name.substr(kRfc2217Prefix.size());
  } else if (StartsWithNoCase(name, kRawPrefix)) {
    result.protocol = NetworkProtocol::Raw;
    rest = name.substr(kRawPrefix.size());
  } else {
    return std::nullopt;
  }

  std::string_view host;
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // The colon must follow the bracket directly: "[::1]:2217" gives host "::1" and port text
    // "2217".
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return std::nullopt;
    host = rest.substr(1, close - 1);
    portText = rest.substr(close + 2);
    for (const char c : host) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') return std::nullopt;
    }
    if (host.find(':') == std::string_view::npos) return std::nullopt;
  } else {
    // In an unbracketed "::1:2217" the last colon leaves "::1" as host, which HostCharacter then
    // refuses.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    portText = rest.substr(colon + 1);
    for (const char c : host) {
      if (!HostCharacter(c)) return std::nullopt;
    }
  }
  // At most five digits keep the sum below at 99999 or less, so it cannot overflow before the
  // range check.
  if (host.empty() || portText.empty() || portText.size() > 5) return std::nullopt;
  unsigned long port = 0;
  for (const char c : portText) {
    // Also catches signs, spaces and a path, as in "80/x".
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned long>(c - '0');
  }
  if (port == 0 || port > 65535) return std::nullopt;
  result.host = std::string(host);
  result.port = static_cast<std::uint16_t>(port);
  return result;
}

std::string HostAndPort(const NetworkPort& port) {
  const bool v6 = port.host.find(':') != std::string::npos;
  return (v6 ? "[" + port.host + "]" : port.host) + ":" + std::to_string(port.port);
}

}  // namespace ccu
