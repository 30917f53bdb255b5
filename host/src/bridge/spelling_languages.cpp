#include "bridge/spelling_languages.hpp"

#include <algorithm>

namespace tolvane::bridge {

namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }

// "ll" or "lll", with "_CC" after it or not.
bool dictionary_name(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && lower(name[i])) ++i;
  if (i < 2 || i > 3) return false;
  if (i == name.size()) return true;
  return name.size() == i + 3 && name[i] == '_' && upper(name[i + 1]) && upper(name[i + 2]);
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string_view>& language_names) {
  std::vector<std::string> languages;
  for (std::string_view name : language_names) {
    // The codeset and the modifier say nothing about the words.
    name = name.substr(0, name.find_first_of(".@"));
    if (!dictionary_name(name)) continue;
    if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.emplace_back(name);
  }
  if (languages.empty()) languages.emplace_back("en_US");
  return languages;
}

}  // namespace tolvane::bridge
