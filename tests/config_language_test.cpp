// The language: --lang, the choice kept in Config.ini, the system's UI language, and which wins.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "config/config_ini.h"
#include "config/language.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace ccu::test {
namespace {

// Pins down how a language is chosen, from parsing text up to the value kept on disk. Two table
// tests cover the option parser and the locale mapper, which differ on unknown input: "de" gives
// nullopt from the parser, while a German locale gives English from the mapper. The third test
// fixes the order of precedence between the sources. The last one saves, rereads and hand-edits a
// real Config.ini in its own temporary folder.
TEST(LanguageTest, LangOptionTakesZhOrEn) {
  // Letter case and a region after '-' or '_' do not matter, but the language part must match
  // whole: "enx" begins with "en" and is still refused.
  const struct {
    const char* text;
    std::optional<Language> language;
  } rows[] = {
      {"zh", Language::Chinese}, {"ZH", Language::Chinese}, {"zh_CN", Language::Chinese},
      {"zh-TW", Language::Chinese}, {"en", Language::English}, {"en_US.UTF-8", Language::English},
      {"", std::nullopt},        {"de", std::nullopt},      {"chinese", std::nullopt},
      {"z", std::nullopt},       {"enx", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseLanguageOption(row.text), row.language);
  }
}

// This mapping has no failure value, so "C" and the empty name give English. "zu-ZA" shows that a
// leading z is not enough.
TEST(LanguageTest, AnyChineseLocaleIsChineseEveryOtherEnglish) {
  const struct {
    const char* locale;
    Language language;
  } rows[] = {
      {"zh-CN", Language::Chinese}, {"zh_CN.UTF-8", Language::Chinese}, {"zh-Hant-TW", Language::Chinese},
      {"zh", Language::Chinese},    {"en-US", Language::English},       {"de_DE", Language::English},
      {"C", Language::English},     {"", Language::English},            {"zu-ZA", Language::English},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    EXPECT_EQ(LanguageOfLocaleName(row.locale), row.language);
  }
}

// The sources disagree in these rows, so swapping two levels of the precedence flips a result.
TEST(LanguageTest, LangOptionBeatsTheSavedChoiceWhichBeatsTheSystem) {
  EXPECT_EQ(ResolveLanguage(Language::English, LanguageChoice::Chinese, "zh-CN"), Language::English);
  EXPECT_EQ(ResolveLanguage(Language::Chinese, LanguageChoice::English, "en-US"), Language::Chinese);
  EXPECT_EQ(ResolveLanguage(std::nullopt, LanguageChoice::English, "zh-CN"), Language::English);
  EXPECT_EQ(ResolveLanguage(std::nullopt, LanguageChoice::Chinese, "en-US"), Language::Chinese);
  EXPECT_EQ(ResolveLanguage(std::nullopt, LanguageChoice::Auto, "zh-CN"), Language::Chinese);
  EXPECT_EQ(ResolveLanguage(std::nullopt, LanguageChoice::Auto, "fr-FR"), Language::English);
}

TEST(LanguageTest, ConfigIniKeepsTheChoiceInOpt) {
  TempDir dir;
  const ConfigIni config = ConfigIni::Beside(dir.Dir());
  EXPECT_EQ(config.ReadLanguage(), LanguageChoice::Auto);  // no file
  for (const auto& [choice, value] : {std::pair{LanguageChoice::English, "en"}, std::pair{LanguageChoice::Chinese, "zh"},
                                      std::pair{LanguageChoice::Auto, "auto"}}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(config.SaveLanguage(choice), std::nullopt);
    // Comparing the whole file shows that each save replaces the one Language line instead of
    // adding another.
    EXPECT_EQ(ReadFileBytes(dir.path() / "Config.ini"), std::string("[Opt]\r\nLanguage=") + value + "\r\n");
    EXPECT_EQ(config.ReadLanguage(), choice);
  }
  // A hand-edited value: case and blanks do not matter; anything else is the system's language.
  for (const auto& [text, choice] : {std::pair{"EN", LanguageChoice::English}, std::pair{" zh ", LanguageChoice::Chinese},
                                     std::pair{"english", LanguageChoice::Auto}, std::pair{"", LanguageChoice::Auto}}) {
    SCOPED_TRACE(text);
    // The temporary stream closes at the end of this statement, so the read below sees the full
    // text. Binary mode keeps \r\n from becoming \r\r\n on Windows.
    std::ofstream(dir.path() / "Config.ini", std::ios::binary) << "[Opt]\r\nLanguage=" << text << "\r\n";
    EXPECT_EQ(config.ReadLanguage(), choice);
  }
}

}  // namespace
}  // namespace ccu::test
