#pragma once
// Find in folder: every file below a folder that the ignore files leave,
// read as an open reads it (its own encoding, legacy ones included), with
// the lines that match. Runs off the main loop; `stop` ends it early.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace tolvane::folders {

struct SearchQuery {
  std::string pattern;
  bool regex = false;  // ECMAScript syntax
  bool match_case = false;
  bool whole_word = false;
  // Globs on the path below the root; one without a '/' matches a name at
  // any depth. An excluded folder leaves out everything inside it.
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  // Absolute paths searched elsewhere (open documents with unsaved text).
  std::vector<std::string> skip;
  std::size_t match_limit = 20000;
};

// Columns are UTF-16 code units, as the page counts them.
struct LineHit {
  std::size_t line = 0;                                     // 1-based
  std::string text;                                         // cut around the matches when long
  std::string before;                                       // the line above ("" on the first)
  std::string after;                                        // the line below
  std::size_t column = 0;                                   // of the first match in the whole line
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // [start, end) in text
};

struct FileHits {
  std::string path;  // absolute
  std::string encoding;
  std::size_t matches = 0;
  std::vector<LineHit> lines;
};

struct SearchTotals {
  std::size_t searched = 0;
  std::size_t files = 0;  // with a match
  std::size_t matches = 0;
  std::size_t binary = 0;
  std::size_t too_large = 0;
  std::size_t unreadable = 0;
  std::size_t too_slow = 0;  // a regular expression over its time on one file
  bool stopped = false;
  bool limited = false;  // stopped at match_limit
};

// Fails only for a query that cannot be searched (an empty or invalid
// pattern); `found` is called on the searching thread, file by file.
Result<SearchTotals> search_folder(const std::string& root, const SearchQuery& query, const std::atomic<bool>& stop,
                                   const std::function<void(FileHits&&)>& found);

}  // namespace tolvane::folders
