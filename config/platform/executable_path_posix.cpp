#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "config/platform/executable_path.h"

namespace ccu::platform {

// The kernel's link to the running image.
std::string ExecutablePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot read /proc/self/exe: " + ec.message());
  return exe.string();
}

}  // namespace ccu::platform
