#pragma once
// Bytes across the bridge's JSON as base64 (a picture on its way to a file).
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::bridge {

std::string base64_encode(std::string_view bytes);
// nullopt when text is not base64 (padding optional, no white space).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tolvane::bridge
