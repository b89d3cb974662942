// The {names} a row of a text table fills in, to check that both languages name the same ones.
#pragma once

#include <regex>
#include <set>
#include <string>

namespace ccu::test {

inline std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> found;
  const std::regex brace("\\{[a-z]+\\}");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), brace); it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

}  // namespace ccu::test
