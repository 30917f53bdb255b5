#pragma once
// Pictures pasted or dropped into a document, saved beside it as new files:
// the bytes exactly as given, never over a file already there.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::documents {

inline constexpr std::string_view kNotPlainName = "a picture's name must be a plain file name";
inline constexpr std::string_view kNoFreeName = "no free name for the picture";

// A name of a folder entry only: not empty, no "/", no NUL, not "." or "..",
// not hidden, within the entry limit.
bool is_plain_file_name(std::string_view name);

// The n-th name tried for name: "a.png", then "a-2.png", "a-3.png", ...
std::string numbered_name(std::string_view name, int n);

// Writes bytes as a new file in folder (created, with the folders on the way,
// when missing) under name or, when that is taken, the first free numbered name, and
// answers the name used. The file appears whole or not at all: it is written
// beside its place and linked there, which fails rather than replace a file.
Result<std::string> save_new_picture(const std::string& folder, const std::string& name, std::string_view bytes);

// The same with a copy of the file at source (the source is left in place).
Result<std::string> copy_new_picture(const std::string& folder, const std::string& name, const std::string& source);

}  // namespace tolvane::documents
