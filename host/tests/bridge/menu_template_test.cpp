// Every label of the menu bar is in the translation template the build makes,
// so that no menu text is left out of the catalogues.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "bridge/menu_table.hpp"

namespace {

// The template's one-line msgids, unescaped.
std::set<std::string> template_messages() {
  std::ifstream in(TOLVANE_POT);
  std::set<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("msgid \"") || line.size() < 8) continue;
    std::string text;
    for (std::size_t i = 7; i + 1 < line.size(); ++i) {
      if (line[i] == '\\' && i + 2 < line.size()) ++i;
      text += line[i];
    }
    out.insert(text);
  }
  return out;
}

TEST(MenuTemplate, EveryMenuLabelIsInTheTemplate) {
  const std::set<std::string> messages = template_messages();
  ASSERT_FALSE(messages.empty()) << "no template at " << TOLVANE_POT;
  for (const auto& menu : tolvane::bridge::menu_bar()) {
    EXPECT_TRUE(messages.contains(std::string(menu.title))) << menu.title;
    for (const auto& item : menu.items) {
      if (item.label.empty()) continue;
      EXPECT_TRUE(messages.contains(std::string(item.label))) << item.label;
    }
  }
}

}  // namespace
