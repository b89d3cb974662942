// The rows of the text tables name their values in braces ("{port}", "{n}"); one filler for all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ccu {

// pattern with every {key} that value(key) knows replaced by its text; a key it does not know
// stays as written, so a missing value shows in the text instead of vanishing.
template <typename Lookup>
std::string FillPlaceholders(std::string_view pattern, const Lookup& value) {
  std::string out;
  while (!pattern.empty()) {
    const auto open = pattern.find('{');
    const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) {
      out += pattern;
      break;
    }
    out += pattern.substr(0, open);
    const std::string_view key = pattern.substr(open + 1, close - open - 1);
    if (const std::optional<std::string> text = value(key)) {
      out += *text;
    } else {
      out += pattern.substr(open, close - open + 1);
    }
    pattern.remove_prefix(close + 1);
  }
  return out;
}

}  // namespace ccu
