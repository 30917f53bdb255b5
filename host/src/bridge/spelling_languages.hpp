#pragma once
// The languages the web view's spell checker is given: the desktop's own, as
// GLib lists them from the locale variables ("de_CH.UTF-8", "de_CH", "de",
// "C"), reduced to dictionary names ("de_CH", "de"), in order and once each;
// American English when the desktop names none (the C locale).
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bridge {

std::vector<std::string> spelling_languages(const std::vector<std::string_view>& language_names);

}  // namespace tolvane::bridge
