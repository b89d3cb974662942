/*
 * Turns NAME=VALUE text into a change of an options state, and a state back into such text, with
 * kOptionNames as the one table for both directions. CheckOptionPair finds the table entry and
 * judges the value; ParseOptionChange keeps only the change it reached. For an unknown name it
 * asks NearestOptionName for a suggestion. ApplyOptionChange writes a change into the state and
 * FormatOptions reads the state out, each shifting the delay by one, since the state counts it
 * from 0 and the text from 1.
 */
#include "cli/option_names.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "config/edit_distance.h"

namespace ccu::cli {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Code points, ASCII letters folded to lower case; a malformed byte stands for itself.
std::vector<char32_t> Letters(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length; a stray continuation byte matches no pattern
    // and counts as length 1.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    std::size_t k = 1;
    for (; k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // A sequence cut short yields its lead byte alone and steps on by one, so the bytes after it
    // are read afresh.
    if (k < len) cp = c, k = 1;
    out.push_back(cp < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(cp))) : cp);
    i += k;
  }
  return out;
}

bool Contains(const std::vector<char32_t>& whole, const std::vector<char32_t>& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

}  // namespace

std::optional<OptionChange> ParseOptionChange(std::string_view pair) { return CheckOptionPair(pair).change; }

OptionPairCheck CheckOptionPair(std::string_view pair) {
  OptionPairCheck check;
  const auto eq = pair.find('=');
  const std::string_view name = pair.substr(0, eq);
  const auto it = std::find_if(kOptionNames.begin(), kOptionNames.end(), [&](const OptionName& o) {
    return SameName(name, o.name) || SameName(name, o.caption);
  });
  if (it == kOptionNames.end()) {
    check.nearest = NearestOptionName(name);
    return check;
  }
  // From here a result without a change means the name was known but the value missing or unfit.
  check.option = &*it;
  if (eq == std::string_view::npos) return check;
  const std::string_view value = pair.substr(eq + 1);
  // Just one character can fit, so an empty value, "10" and "01" are all refused.
  if (value.size() != 1) return check;
  const int digit = value[0] - '0';
  // A character below '0' gives a negative digit, which both ranges refuse.
  if (it->flag == kDelay ? digit < 1 || digit > 9 : digit != 0 && digit != 1) return check;
  check.change = OptionChange{it->flag, digit};
  return check;
}

std::string NearestOptionName(std::string_view name) {
  const std::vector<char32_t> typed = Letters(name);
  if (typed.empty()) return {};
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string best;
  std::size_t bestScore = std::numeric_limits<std::size_t>::max();
  for (const OptionName& o : kOptionNames) {
    // A name written in Latin letters is matched against the names, one in Chinese against the
    // captions: the suggestion is in the script the user chose.
    const char* candidate = ascii ? o.name : o.caption;
    const std::vector<char32_t> known = Letters(candidate);
    const std::size_t distance = EditDistance(typed, known);
    // A part of a name ("Buzzer", "蜂鸣器") points at the name it is part of.
    const bool part = typed.size() >= 2 && Contains(known, typed);
    // One edit is allowed for every four letters, and at least one: "CheckBoxBuzzer" has 14
    // letters and allows 3, a caption of five characters allows 1.
    const std::size_t limit = std::max<std::size_t>(1, known.size() / 4);
    if (!part && distance > limit) continue;
    // The 1000 ranks a contained part ahead of a typing slip: "buzzer" is 8 edits from
    // "CheckBoxBuzzer" and scores 8, while a slip of one edit scores 1001.
    const std::size_t score = part ? distance : distance + 1000;
    // On equal scores the earlier entry of the table stays.
    if (score < bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  return best;
}

void ApplyOptionChange(const OptionChange& change, OptionsState& state) {
  // The delay must be told apart first: its flag is -1, which is no index into flags.
  if (change.flag == kDelay) {
    state.delayIndex = change.value - 1;
  } else {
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
