#pragma once
// What can still be read out of a store file that does not parse as a whole:
// each top-level member whose value parses on its own.
#include <nlohmann/json.hpp>

#include <string_view>

namespace tolvane::store {

// The members of the JSON object in text that can be read one by one, as an
// object. A member that does not parse is skipped: the scan picks up again at
// the next line that starts a top-level member in the store's written form
// (a line feed, two spaces, a quote), so one damaged byte loses one member.
// The work done is bounded by a small multiple of the text's length.
nlohmann::json salvage_entries(std::string_view text);

}  // namespace tolvane::store
