/*
 * Parses ignore files into an ordered list of rules and tests paths against it. add turns the
 * lines that hold a pattern into rules, and ignored goes through them in order, so files must be
 * added from the root downwards, as around does. Anchored patterns are matched segment by segment
 * through segments_match; the others are held against the entry's last name alone.
 */
#include "folders/ignore_rules.hpp"

#include <fnmatch.h>

#include <fstream>
#include <sstream>

namespace tolvane::folders {
namespace {

// Empty pieces are dropped, so "/a//b/" gives a and b, and an empty path gives no pieces.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    const auto piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) out.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

bool segment_match(const std::string& pattern, std::string_view name) {
  const std::string text(name);
  // With no flags set, a wildcard also matches a leading dot, so "*" covers ".env".
  return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

// A line without its comment or unescaped trailing blanks; empty when it holds no rule.
std::string rule_text(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return {};
  size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ' && !(end >= 2 && line[end - 2] == '\\')) --end;
  return std::string(line.substr(0, end));
}

}  // namespace

bool segments_match(const std::vector<std::string>& pattern, const std::vector<std::string_view>& path, size_t p,
                    size_t s) {
  for (; p < pattern.size(); ++p, ++s) {
    if (pattern[p] == "**") {
      // Zero or more whole segments; a trailing "**" stands for what is inside, so one at least.
      const size_t first = p + 1 == pattern.size() ? s + 1 : s;
      for (size_t k = first; k <= path.size(); ++k)
        if (segments_match(pattern, path, p + 1, k)) return true;
      return false;
    }
    if (s >= path.size() || !segment_match(pattern[p], path[s])) return false;
  }
  return s == path.size();
}

void IgnoreRules::add(std::string_view text, std::string_view base) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = rule_text(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    Rule rule;
    rule.base = std::string(base);
    if (line.front() == '!') {
      rule.negated = true;
      line.erase(0, 1);
    } else if (line.front() == '\\') {
      line.erase(0, 1);  // "\#" and "\!" name files that begin so
    }
    // The trailing slash must go before the search for other slashes, so that "docs/" stays
    // unanchored and matches a folder of that name at any depth, while "/docs/" is tied to base.
    if (!line.empty() && line.back() == '/') {
      rule.folder_only = true;
      line.pop_back();
    }
    if (line.empty()) continue;
    // A slash at the start or in the middle ties the pattern to the file's folder.
    rule.anchored = line.find('/') != std::string::npos;
    for (auto piece : split(line)) rule.segments.emplace_back(piece);
    // A line such as "//" leaves no segments, and front() below needs one.
    if (rule.segments.empty()) continue;
    if (rule.segments.front() == "**") rule.anchored = true;  // "**/x" already means any depth
    rules_.push_back(std::move(rule));
  }
}

// Judges the entry by its own path and not by its parents: under the rule "build/", the folder
// build is ignored but build/a.o is not. Callers have to check the folders above, or not descend
// into ignored ones.
bool IgnoreRules::ignored(std::string_view path, bool folder) const {
  const auto parts = split(path);
  if (parts.empty()) return false;
  if (parts.back() == ".git") return true;
  bool result = false;
  for (const Rule& rule : rules_) {
    if (rule.negated == !result) continue;  // cannot change the answer
    if (rule.folder_only && !folder) continue;
    // The path below the rule's folder.
    const auto base = split(rule.base);
    // An ignore file has no say over its own folder. This also keeps below from being empty, which
    // back() relies on.
    if (base.size() >= parts.size()) continue;
    bool inside = true;
    for (size_t i = 0; i < base.size() && inside; ++i) inside = base[i] == parts[i];
    if (!inside) continue;
    const std::vector<std::string_view> below(parts.begin() + static_cast<long>(base.size()), parts.end());
    const bool hit =
        rule.anchored ? segments_match(rule.segments, below) : segment_match(rule.segments.front(), below.back());
    if (hit) result = !rule.negated;
  }
  return result;
}

void IgnoreRules::add_file_of(const std::string& root, std::string_view dir) {
  std::string file = root;
  if (!dir.empty()) file.append("/").append(dir);
  file.append("/.gitignore");
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  add(text.str(), dir);
}

IgnoreRules IgnoreRules::around(const std::string& root, std::string_view dir) {
  IgnoreRules rules;
  rules.add_file_of(root, "");
  std::string at;
  for (auto part : split(dir)) {
    if (!at.empty()) at.push_back('/');
    at.append(part);
    rules.add_file_of(root, at);
  }
  return rules;
}

}  // namespace tolvane::folders
