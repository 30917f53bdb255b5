#include "bridge/pandoc_command.hpp"

#include <algorithm>

namespace tolvane::bridge {

namespace {

// What the reading view reads, and no raw HTML (as it shows none).
constexpr std::string_view kReader = "markdown+tex_math_dollars+footnotes+pipe_tables+yaml_metadata_block-raw_html";

}  // namespace

std::optional<std::vector<std::string>> pandoc_command(std::string_view format, const std::string& folder) {
  if (std::find(std::begin(kPandocFormats), std::end(kPandocFormats), format) == std::end(kPandocFormats))
    return std::nullopt;
  std::vector<std::string> argv{"pandoc", "--from=" + std::string(kReader), "--to=" + std::string(format),
                                "--standalone"};
  if (format == "html") {
    // One file that shows the same offline: pictures inside it, math as
    // MathML rather than a script fetched from elsewhere.
    argv.emplace_back("--self-contained");
    argv.emplace_back("--mathml");
  } else if (format == "epub") {
    argv.emplace_back("--mathml");
  }
  if (!folder.empty()) argv.push_back("--resource-path=" + folder);
  // Standard output, also for the zipped formats.
  argv.emplace_back("--output=-");
  return argv;
}

std::string pandoc_failure(bool signalled, int exit_status, std::string_view error_output) {
  std::string text(error_output);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // A very long report (a warning for each of a thousand pictures) is cut.
  constexpr std::size_t kMax = 2000;
  if (text.size() > kMax) {
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut) + "\u2026";
  }
  if (signalled) return text.empty() ? "pandoc was stopped" : "pandoc was stopped: " + text;
  if (text.empty()) return "pandoc failed (exit status " + std::to_string(exit_status) + ")";
  return "pandoc failed: " + text;
}

}  // namespace tolvane::bridge
