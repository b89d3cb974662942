/*
 * Turns NAME=VALUE text into a flag and a number, applies that change to an OptionsState, and
 * prints a whole state as text. Parsing and printing share the table kOptionNames. The delay is an
 * index from 0 in the state but counts from 1 in text: 5 is index 4.
 */
#include "cli/option_names.h"

#include <algorithm>
#include <cctype>

namespace ccu::cli {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for a negative char, which a byte of UTF-8 text can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<OptionChange> ParseOptionChange(std::string_view pair) {
  const auto eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = pair.substr(0, eq);
  const std::string_view value = pair.substr(eq + 1);
  const auto it = std::find_if(kOptionNames.begin(), kOptionNames.end(), [&](const OptionName& o) {
    return SameName(name, o.name) || name == o.caption;
  });
  // Exactly one character, so "10" and an empty value are refused before value[0] is read.
  if (it == kOptionNames.end() || value.size() != 1) return std::nullopt;
  const int digit = value[0] - '0';
  if (it->flag == kDelay) {
    if (digit < 1 || digit > 9) return std::nullopt;
  } else if (digit != 0 && digit != 1) {
    return std::nullopt;
  }
  return OptionChange{it->flag, digit};
}

void ApplyOptionChange(const OptionChange& change, OptionsState& state) {
  if (change.flag == kDelay) {
    state.delayIndex = change.value - 1;
  } else {
    // kDelay is -1 and would index before the array, so the delay is handled first.
    state.flags[static_cast<std::size_t>(change.flag)] = change.value != 0;
  }
}

std::string FormatOptions(const OptionsState& state) {
  std::string text;
  for (const OptionName& o : kOptionNames) {
    const int value = o.flag == kDelay ? state.delayIndex + 1 : (state.flags[static_cast<std::size_t>(o.flag)] ? 1 : 0);
    text += o.name;
    text += '=';
    text += std::to_string(value);
    text += '\n';
  }
  return text;
}

}  // namespace ccu::cli
