#pragma once
// The pandoc run behind an export to Word, OpenDocument, EPUB, LaTeX or
// HTML: its argument vector (never a shell line: the document's folder and
// the target's name reach pandoc as arguments of their own) and what a
// failed run tells the user. The text goes in on standard input as the
// Markdown the reading view reads (math between dollar signs, footnotes,
// pipe tables, front matter); the file comes out on standard output, so
// that the host writes it through the same atomic replace as a save.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bridge {

// The export formats, as the page names them.
inline constexpr std::string_view kPandocFormats[] = {"docx", "odt", "epub", "latex", "html"};

// The command line for a format (nullopt for a format not offered);
// folder is where relative picture paths are looked up (empty: none).
std::optional<std::vector<std::string>> pandoc_command(std::string_view format, const std::string& folder);

// What the user is told when pandoc could not be started because it is not
// on the PATH.
inline constexpr std::string_view kPandocMissing =
    "pandoc is not installed: install the package pandoc to export to Word, OpenDocument, EPUB and LaTeX";

// The failure text of a run that ended with exit_status (or was killed,
// signalled true), from what pandoc wrote to its standard error.
std::string pandoc_failure(bool signalled, int exit_status, std::string_view error_output);

}  // namespace tolvane::bridge
