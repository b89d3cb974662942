#include "cli/port_identity.h"

#include <cctype>
#include <filesystem>

#include "link/network_port.h"

namespace ccu::cli {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string PortIdentity(const std::string& name) {
  if (IsNetworkPortName(name)) {
    // Either protocol to one server port is one port.
    if (const auto port = ParseNetworkPort(name)) return "net:" + Lower(port->host) + ":" + std::to_string(port->port);
    return "net:" + Lower(name);
  }
  std::string local = name;
  // \\.\COM10 is COM10; Windows takes its device names in any letter case.
  if (local.rfind("\\\\.\\", 0) == 0) local = local.substr(4);
  const std::string upper = Upper(local);
  if (upper.size() > 3 && upper.compare(0, 3, "COM") == 0 &&
      upper.find_first_not_of("0123456789", 3) == std::string::npos) {
    return "com:" + std::to_string(std::stoul(upper.substr(3).substr(0, 9)));
  }
#ifdef _WIN32
  return "dev:" + upper;
#else
  // The serial device takes a name without a leading '/' as one under /dev.
  namespace fs = std::filesystem;
  fs::path path = local.starts_with('/') ? fs::path(local) : fs::path("/dev") / local;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return "dev:" + (ec ? path.lexically_normal() : resolved).string();
#endif
}

}  // namespace ccu::cli
