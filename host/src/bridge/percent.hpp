#pragma once
// Percent-decoding of URL parts, shared by the page scheme's routes.
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::bridge {

// Percent-decoding only ("+" stays a plus: the page encodes with
// encodeURIComponent). Nothing for a broken escape ("%", "%4", "%zz").
std::optional<std::string> percent_decoded(std::string_view in);

}  // namespace tolvane::bridge
