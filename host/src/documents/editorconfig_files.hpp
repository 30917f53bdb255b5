#pragma once
// The `.editorconfig` files that may apply to a document: one in its folder
// and in each folder above, nearest first. Only their text is read here; the
// page decides which sections apply and where the search stops (a file with
// `root = true`). No GTK here.
#include <string>
#include <vector>

namespace tolvane::documents {

struct EditorConfigFile {
  std::string dir;   // the folder it lies in, without a trailing separator ("/" for the root)
  std::string text;  // its bytes; a file larger than kEditorConfigLimit is left out
};

inline constexpr std::size_t kEditorConfigLimit = 65536;

// Walks up from the folder of `path` (an absolute path) to the root. A
// folder whose `.editorconfig` is missing, unreadable or not a regular file
// adds nothing. The walk stops after a file whose text has a line
// `root = true` before its first section, as far as the page is concerned
// anyway, so that no folder above it is read for nothing.
std::vector<EditorConfigFile> editorconfig_files(const std::string& path);

}  // namespace tolvane::documents
