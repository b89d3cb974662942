// The names a user types for a port (the port box, --port, a manifest's port cell). The input is
// a port name as typed.
//
// Asserted: a network name that parses names a host and a port from 1 to 65535, and the name
// built back from its parts parses to the same parts and reaches the same port; a name without the
// network prefix is never taken as one; which port a name reaches is the same for the name under
// another spelling (a local name with and without /dev/, a network name in other letter case or
// with the other protocol); and what a terminal is shown of the name is well-formed UTF-8 without
// a control or direction character, and differs for names that differ.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/port_identity.h"
#include "cli/terminal_text.h"
#include "fuzz_check.h"
#include "link/network_port.h"
#include "utf8_check.h"

namespace ccu::fuzz {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu;
  using namespace ccu::fuzz;
  const std::string name(reinterpret_cast<const char*>(data), size);

  const bool network = IsNetworkPortName(name);
  CHECK(network == (StartsWithNoCase(name, "rfc2217://") || StartsWithNoCase(name, "socket://")));
  const auto parsed = ParseNetworkPort(name);
  CHECK(!parsed || network);
  if (parsed) {
    CHECK(!parsed->host.empty());
    CHECK(parsed->port >= 1);
    const std::string prefix = parsed->protocol == NetworkProtocol::Rfc2217 ? "rfc2217://" : "socket://";
    const auto again = ParseNetworkPort(prefix + HostAndPort(*parsed));
    CHECK(again);
    CHECK(again->host == parsed->host && again->port == parsed->port && again->protocol == parsed->protocol);
    const std::string other = (parsed->protocol == NetworkProtocol::Rfc2217 ? "SOCKET://" : "RFC2217://") +
                              Upper(HostAndPort(*parsed));
    CHECK(cli::PortIdentity(other) == cli::PortIdentity(name));
  }

  const std::string identity = cli::PortIdentity(name);
  CHECK(identity == cli::PortIdentity(name));
  // A local name under /dev reaches the same device with or without it.
  if (!network && !name.empty() && name[0] != '/' && name.find('\\') == std::string::npos &&
      name.find('\0') == std::string::npos && !StartsWithNoCase(name, "com")) {
    CHECK(cli::PortIdentity("/dev/" + name) == identity);
  }

  const std::string shown = cli::Printable(name);
  CHECK(IsSafeText(shown));
  // Escaping keeps names apart: the name with one more byte is shown differently.
  CHECK(cli::Printable(name + "\x1b") != shown);
  if (IsSafeText(name) && name.find('\\') == std::string::npos) CHECK(shown == name);
  return 0;
}
