/*
 * Gathers the .editorconfig texts for a document by climbing from its folder to the root. The walk
 * asks a bounded reader for each folder's file, then scans the text just far enough to learn
 * whether it ends the search. Nothing is cached, so every call reads the disk again.
 */
#include "documents/editorconfig_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/unique_fd.hpp"

namespace tolvane::documents {
namespace {

// The file's bytes when it is a regular file within the limit.
std::optional<std::string> read_small(const std::string& file) {
  // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO with no writer; the
  // fstat below then turns it away. Checking the descriptor rather than the path ties type and
  // size to what is read.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kEditorConfigLimit)
    return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  // A file that shrank after fstat ends the loop early, and the text is cut to what arrived.
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

std::string lower_trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Whether the preamble (the lines before the first section) says root = true.
bool declares_root(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = lower_trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.starts_with('[')) return false;
    const auto eq = line.find('=');
    // The first root key decides; a later one is not looked at.
    if (eq != std::string::npos && lower_trimmed(line.substr(0, eq)) == "root")
      return lower_trimmed(line.substr(eq + 1)) == "true";
  }
  return false;
}

}  // namespace

std::vector<EditorConfigFile> editorconfig_files(const std::string& path) {
  std::vector<EditorConfigFile> found;
  if (!path.starts_with('/')) return found;
  std::string dir = path.substr(0, path.find_last_of('/'));
  for (;;) {
    const std::string folder = dir.empty() ? "/" : dir;
    if (auto text = read_small(dir + "/.editorconfig")) {
      const bool root = declares_root(*text);
      found.push_back({folder, std::move(*text)});
      if (root) break;
    }
    // For /a/b.txt dir is "/a", then "", which reads /.editorconfig and is reported as "/".
    if (dir.empty()) break;
    dir.resize(dir.find_last_of('/'));
  }
  return found;
}

}  // namespace tolvane::documents
