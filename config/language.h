// The language the tools speak: Chinese (the source texts) or English. Shared by ccu-config and
// ccu-cli, so both read --lang, the saved choice and the system's language the same way.
#pragma once

#include <optional>
#include <string>

namespace ccu {

enum class Language { Chinese, English };

// What the user chose: a language, or the system's ("auto").
enum class LanguageChoice { Auto, Chinese, English };

// "zh" or "en" (case-insensitive, a region such as "zh_CN" or "en-US" allowed) as given to --lang;
// nothing for any other text.
std::optional<Language> ParseLanguageOption(const std::string& text);

// The value of [Opt] Language in Config.ini: "zh", "en" or "auto"; anything else, a missing key
// included, is Auto.
LanguageChoice ParseLanguageChoice(const std::string& value);
const char* LanguageChoiceValue(LanguageChoice choice);

// Chinese for any zh* name of a UI language ("zh_CN", "zh-Hant-TW", "zh"), English for the others.
Language LanguageOfLocaleName(const std::string& localeName);

// --lang first, then the saved choice, then the system's UI language.
Language ResolveLanguage(std::optional<Language> option, LanguageChoice saved, const std::string& systemLocaleName);

}  // namespace ccu
