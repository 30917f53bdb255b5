#pragma once
// What a save expects to find on disk, as the page sends it: with the bridge
// a JSON member `expected` ("absent": no file; an object of dev, ino, size
// and mtimeMs: that file), with the document channel a header of the same
// facts ("absent", or "dev:ino:size:mtimeMs"). Without one (or with null)
// the write checks nothing (a new path, or the user chose to overwrite).
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "documents/document_file.hpp"

namespace tolvane::bridge {

inline constexpr const char* kExpectHeader = "Tolvane-Expect";
inline constexpr std::string_view kMalformedExpected =
    "expected must be \"absent\" or an object of the numbers dev, ino, size and mtimeMs";

// member is null when the message has no such member.
Result<std::optional<documents::ExpectedFile>> expected_from_json(const nlohmann::json* member);
Result<std::optional<documents::ExpectedFile>> expected_from_header(const std::optional<std::string>& header);

}  // namespace tolvane::bridge
