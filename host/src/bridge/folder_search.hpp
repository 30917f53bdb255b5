#pragma once
// Find in folder for the page: the search runs on a folder worker, its
// results go to the page in batches as `ne:folder-search` events ({id,
// files}), and the call's answer is the totals once it ends. Main loop only.
#include <string>

#include "bridge/dispatcher.hpp"
#include "folders/search.hpp"

namespace tolvane::bridge {

// A search started under an id the page chose; a search still running
// under the same id is stopped first.
void start_folder_search(Host& host, const std::string& id, const std::string& root, folders::SearchQuery query,
                         Reply reply);
void stop_folder_search(const std::string& id);

}  // namespace tolvane::bridge
