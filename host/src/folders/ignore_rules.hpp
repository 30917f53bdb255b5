#pragma once
// The ignore files of a folder tree (.gitignore in the common forms: globs,
// `**`, `!` to take an entry back, a leading or inner `/` to anchor a pattern
// to its file's folder, a trailing `/` for folders only). The rules of every
// file from the tree's root down to a folder apply in that order, and the
// last rule that matches an entry decides.
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::folders {

class IgnoreRules {
 public:
  // Adds the lines of an ignore file found in the folder `base` (relative
  // to the root, "" for the root itself, no trailing slash).
  void add(std::string_view text, std::string_view base);

  // Whether the entry at `path` (relative to the root, '/'-separated) is
  // ignored by the rules alone; `.git` is always ignored.
  bool ignored(std::string_view path, bool folder) const;

  // The rules of the ignore files from `root` down to `root/dir`.
  static IgnoreRules around(const std::string& root, std::string_view dir);

  // Reads `dir/.gitignore` into the rules, if there is one.
  void add_file_of(const std::string& root, std::string_view dir);

  bool empty() const { return rules_.empty(); }

 private:
  struct Rule {
    std::string base;                   // the ignore file's folder
    std::vector<std::string> segments;  // the pattern split at '/'
    bool negated = false;
    bool folder_only = false;
    bool anchored = false;  // matched from base, not at any depth
  };
  std::vector<Rule> rules_;
};

// Whether a '/'-separated pattern (segments may be `**`) matches a path.
bool segments_match(const std::vector<std::string>& pattern, const std::vector<std::string_view>& path, size_t p = 0,
                    size_t s = 0);

}  // namespace tolvane::folders
