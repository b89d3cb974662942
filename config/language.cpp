/*
 * Settles on Chinese or English from three texts: a command-line option, a saved setting and a
 * locale name. The first two may leave the question open, and ResolveLanguage then falls back to
 * the locale name, which gives an answer for any text.
 */
#include "config/language.h"

#include <cctype>

namespace ccu {
namespace {

std::string Lower(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // As unsigned char, bytes above 0x7F do not reach tolower as negative values, for which its
  // behaviour is undefined.
  for (unsigned char c : text) out += static_cast<char>(std::tolower(c));
  return out;
}

// The language part of a locale name: up to the first '_', '-', '.' or '@'.
std::string LanguagePart(const std::string& name) {
  const std::string lower = Lower(name);
  // With no separator, find_first_of gives npos and the whole name stays, so "zho" does not match
  // "zh".
  return lower.substr(0, lower.find_first_of("_-.@"));
}

}  // namespace

std::optional<Language> ParseLanguageOption(const std::string& text) {
  const std::string part = LanguagePart(text);
  if (part == "zh") return Language::Chinese;
  if (part == "en") return Language::English;
  return std::nullopt;
}

LanguageChoice ParseLanguageChoice(const std::string& value) {
  std::string v = Lower(value);
  const auto first = v.find_first_not_of(" \t");
  const auto last = v.find_last_not_of(" \t");
  // A value of blanks only has no first position and becomes empty; " ZH " has first 1 and last 2,
  // which leaves "zh".
  v = first == std::string::npos ? std::string() : v.substr(first, last - first + 1);
  // The whole word must match: "zh_CN" gives Auto here, though ParseLanguageOption accepts it.
  if (v == "zh") return LanguageChoice::Chinese;
  if (v == "en") return LanguageChoice::English;
  return LanguageChoice::Auto;
}

const char* LanguageChoiceValue(LanguageChoice choice) {
  switch (choice) {
    case LanguageChoice::Chinese: return "zh";
    case LanguageChoice::English: return "en";
    case LanguageChoice::Auto: break;
  }
  return "auto";
}

Language LanguageOfLocaleName(const std::string& localeName) {
  return LanguagePart(localeName) == "zh" ? Language::Chinese : Language::English;
}

Language ResolveLanguage(std::optional<Language> option, LanguageChoice saved, const std::string& systemLocaleName) {
  if (option) return *option;
  if (saved == LanguageChoice::Chinese) return Language::Chinese;
  if (saved == LanguageChoice::English) return Language::English;
  return LanguageOfLocaleName(systemLocaleName);
}

}  // namespace ccu
