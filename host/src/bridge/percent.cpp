/*
 * Copies bytes through and turns each escape into one raw byte, so the result may hold NUL or
 * invalid UTF-8.
 */
#include "bridge/percent.hpp"

namespace tolvane::bridge {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // For "%4", i + 2 equals the size, so no digit is read past the end.
    if (i + 2 >= in.size()) return std::nullopt;
    const int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Decoded bytes are not scanned again: "%2541" gives "%41".
    i += 2;
  }
  return out;
}

}  // namespace tolvane::bridge
