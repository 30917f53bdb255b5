#pragma once
// What a folder holds, as the tree shows it, and every file below a folder,
// as quick open searches it. Both read the disk: run them off the main loop.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tolvane::folders {

// Case-insensitive order with runs of digits compared by their value, so
// that "note 9" comes before "note 10".
bool natural_less(std::string_view a, std::string_view b);

struct Entry {
  std::string name;
  bool folder = false;
  bool ignored = false;  // by an ignore file, or inside an ignored folder
  bool hidden = false;   // the name begins with a dot
};

// The entries of `root/dir` (dir relative to root, "" for root): folders
// first, each group in natural order. A folder reached through a link
// counts as a folder.
Result<std::vector<Entry>> list_folder(const std::string& root, std::string_view dir);

struct FileList {
  std::vector<std::string> files;  // relative to the root, '/'-separated
  bool truncated = false;          // stopped at the limit
};

// The files below root that no ignore file names, hidden ones included,
// at most `limit` of them. Links to folders are not followed (no cycles).
FileList walk_files(const std::string& root, size_t limit);

}  // namespace tolvane::folders
