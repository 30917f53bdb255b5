// The spell checker's languages from the desktop's language names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bridge/spelling_languages.hpp"

using tolvane::bridge::spelling_languages;

namespace {

TEST(SpellingLanguages, DictionaryNamesOfTheDesktopInOrderElseAmericanEnglish) {
  const struct {
    std::vector<std::string_view> names;
    std::vector<std::string> languages;
  } cases[] = {
      // What GLib lists for LANG=de_CH.UTF-8.
      {{"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C"}, {"de_CH", "de"}},
      // LANGUAGE with two languages, a modifier on one.
      {{"sr_RS@latin", "sr_RS", "sr", "en_GB", "en", "C"}, {"sr_RS", "sr", "en_GB", "en"}},
      {{"fil_PH", "fil"}, {"fil_PH", "fil"}},
      // The C locale and other names that are no dictionary's.
      {{"C"}, {"en_US"}},
      {{"C.UTF-8", "POSIX", "C"}, {"en_US"}},
      {{"english", "e", "en_us", "en_USA", ""}, {"en_US"}},
      {{}, {"en_US"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view n : c.names) shown += std::string(n) + " ";
    EXPECT_EQ(spelling_languages(c.names), c.languages) << shown;
  }
}

}  // namespace
