// Text from a manifest or the system on a terminal: what could move the cursor, change the
// terminal's state or reorder what follows (control characters, bidirectional marks and
// overrides, line separators, bytes that are no UTF-8) is shown escaped, as \xNN or \uNNNN.
// Standard C++ only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ccu::cli {

std::string Printable(std::string_view text);
// Columns the text takes on a terminal: East Asian wide characters take two.
std::size_t Columns(std::string_view text);

}  // namespace ccu::cli
