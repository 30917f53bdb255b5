#pragma once
// Changes the tree's context menu makes: each refuses to replace an entry
// that is already there, and removing goes to the desktop's trash only.
#include <string>

#include "common/result.hpp"

namespace tolvane::folders {

Status create_file(const std::string& path);
Status create_folder(const std::string& path);
Status rename_entry(const std::string& from, const std::string& to);
Status trash_entry(const std::string& path);

// Whether path names a folder (links followed).
bool is_folder_path(const std::string& path);

}  // namespace tolvane::folders
