#include "store/store_salvage.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace tolvane::store {
namespace {

using Json = nlohmann::json;
constexpr std::size_t npos = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skip_space(std::string_view t, std::size_t i) {
  while (i < t.size() && is_space(t[i])) ++i;
  return i;
}

// Scans that may cross the rest of the text are charged to one budget, so a
// text crafted to make every member run to its end cannot take quadratic time.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text), budget_(8 * text.size() + (1u << 20)) {}

  bool exhausted() const { return budget_ == 0; }

  // Index just past the string that opens at i (t_[i] == '"'), or npos.
  std::size_t string_end(std::size_t i) {
    for (std::size_t j = i + 1; j < t_.size(); ++j) {
      if (!charge()) return npos;
      const char c = t_[j];
      if (c == '\\') ++j;
      else if (c == '"') return j + 1;
      else if (c == '\n') return npos;  // JSON strings hold no raw line feed
    }
    return npos;
  }

  // Index of the ',' or '}' that ends the value starting at i, or the text's
  // end: the value's extent by its brackets, strings stepped over.
  std::size_t value_end(std::size_t i) {
    int depth = 0;
    for (std::size_t j = i; j < t_.size(); ++j) {
      if (!charge()) return npos;
      const char c = t_[j];
      if (c == '"') {
        const std::size_t end = string_end(j);
        if (end == npos) return npos;
        j = end - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return j;
        --depth;
      } else if (c == ',' && depth == 0) {
        return j;
      }
    }
    return t_.size();
  }

 private:
  bool charge() {
    if (budget_ == 0) return false;
    --budget_;
    return true;
  }
  std::string_view t_;
  std::size_t budget_;
};

struct Member {
  std::string key;
  Json value;
  std::size_t end;  // index of the ',' or '}' after the value, or the text's end
};

std::optional<Json> parse_exactly(std::string_view slice) {
  Json parsed = Json::parse(slice.begin(), slice.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<Member> member_at(std::string_view t, std::size_t at, Scanner& scan) {
  std::size_t i = skip_space(t, at);
  if (i >= t.size() || t[i] != '"') return std::nullopt;
  const std::size_t key_end = scan.string_end(i);
  if (key_end == npos) return std::nullopt;
  auto key = parse_exactly(t.substr(i, key_end - i));
  if (!key || !key->is_string()) return std::nullopt;
  i = skip_space(t, key_end);
  if (i >= t.size() || t[i] != ':') return std::nullopt;
  const std::size_t start = i + 1;
  const std::size_t end = scan.value_end(start);
  if (end != npos)
    if (auto value = parse_exactly(t.substr(start, end - start)))
      return Member{key->get<std::string>(), std::move(*value), end};
  // The brackets around it may be what is damaged (a separator or the final
  // brace): in the written form the value also ends where the next member's
  // line begins, or at the file's last line.
  std::size_t next = t.find("\n  \"", start);
  if (next == npos) next = t.rfind('\n');
  if (next == npos || next <= start) return std::nullopt;
  std::size_t cut = next;
  while (cut > start && is_space(t[cut - 1])) --cut;
  // As it stands; else without its last byte: the separator, or the
  // damaged byte in the separator's place.
  auto value = parse_exactly(t.substr(start, cut - start));
  if (!value && cut > start + 1) value = parse_exactly(t.substr(start, cut - 1 - start));
  if (!value) return std::nullopt;
  return Member{key->get<std::string>(), std::move(*value), next};
}

// The quote of the next line at or after from that starts a top-level member
// in the written form.
std::size_t next_member_line(std::string_view t, std::size_t from) {
  const std::size_t at = t.find("\n  \"", from);
  return at == npos ? npos : at + 3;
}

}  // namespace

Json salvage_entries(std::string_view text) {
  Json out = Json::object();
  Scanner scan(text);
  const std::size_t first = skip_space(text, 0);
  std::size_t at = first < text.size() && text[first] == '{' ? first + 1 : next_member_line(text, 0);
  while (at != npos && at < text.size() && !scan.exhausted()) {
    auto member = member_at(text, at, scan);
    if (!member) {
      at = next_member_line(text, at);
      continue;
    }
    out[member->key] = std::move(member->value);
    if (member->end < text.size() && text[member->end] == ',') {
      at = member->end + 1;
    } else {
      at = next_member_line(text, member->end);
    }
  }
  return out;
}

}  // namespace tolvane::store
