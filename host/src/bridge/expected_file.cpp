/*
 * Parses a save's expectation from its JSON or header form into one result with three outcomes: an
 * empty optional for no check, an ExpectedFile for an absent or a particular file, or the failure
 * from malformed. Both forms fill the same four identity numbers; the JSON one first has to bring
 * doubles back to whole integers.
 */
#include "bridge/expected_file.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tolvane::bridge {
namespace {

using documents::ExpectedFile;
using Expected = Result<std::optional<ExpectedFile>>;

Expected malformed() { return fail(std::string(kMalformedExpected)); }

// A page number back to the host's: whole and within range, else nothing.
template <class T>
std::optional<T> whole(double value) {
  // NaN, infinities and fractions go before the range tests, and the cast comes last, as
  // converting a double outside the target's range is undefined. 1.5, 2^64 and, for an unsigned
  // type, -1 all give nothing.
  if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
  if (value < static_cast<double>(std::numeric_limits<T>::min())) return std::nullopt;
  // 2^64 itself is past the range; the double just below it is the largest.
  if (value >= std::ldexp(1.0, std::numeric_limits<T>::digits)) return std::nullopt;
  return static_cast<T>(value);
}

}  // namespace

Expected expected_from_json(const nlohmann::json* member) {
  if (!member || member->is_null()) return std::optional<ExpectedFile>();
  if (member->is_string() && member->get<std::string>() == "absent")
    return std::optional<ExpectedFile>(ExpectedFile{true, {}});
  if (!member->is_object()) return malformed();
  const auto number = [&](const char* name) -> std::optional<double> {
    const auto it = member->find(name);
    if (it == member->end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  const auto dev = number("dev"), ino = number("ino"), size = number("size"), time = number("mtimeMs");
  if (!dev || !ino || !size || !time) return malformed();
  const auto d = whole<std::uint64_t>(*dev), i = whole<std::uint64_t>(*ino), s = whole<std::uint64_t>(*size);
  const auto t = whole<std::int64_t>(*time);
  if (!d || !i || !s || !t) return malformed();
  return std::optional<ExpectedFile>(ExpectedFile{false, {*d, *i, *s, *t}});
}

Expected expected_from_header(const std::optional<std::string>& header) {
  if (!header) return std::optional<ExpectedFile>();
  if (*header == "absent") return std::optional<ExpectedFile>(ExpectedFile{true, {}});
  documents::FileIdentity id;
  const char* p = header->data();
  const char* end = p + header->size();
  // Reads one number at p and moves p past it and its colon, so the calls must follow the header's
  // order. In "8:42:100:5" the last call has to end at the final character; "8:42:100:5x" fails
  // there.
  const auto field = [&](auto& out, bool last) {
    auto [next, ec] = std::from_chars(p, end, out);
    if (ec != std::errc() || next == p) return false;
    p = next;
    if (last) return p == end;
    if (p == end || *p != ':') return false;
    ++p;
    return true;
  };
  if (!field(id.dev, false) || !field(id.ino, false) || !field(id.size, false) || !field(id.mtime_ms, true))
    return malformed();
  return std::optional<ExpectedFile>(ExpectedFile{false, id});
}

}  // namespace tolvane::bridge
