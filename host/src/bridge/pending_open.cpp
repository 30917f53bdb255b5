#include "bridge/pending_open.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "documents/utf_codec.hpp"

namespace tolvane::bridge {

namespace fs = std::filesystem;

void PendingOpen::queue(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  paths_.insert(paths_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
}

void PendingOpen::emit_open_files(std::vector<std::string> paths, const SendOpenFiles& send) {
  if (paths.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (!ready_.load()) {
      paths_.insert(paths_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
      return;
    }
  }
  send(paths);
}

std::vector<std::string> PendingOpen::take_open_paths() {
  std::lock_guard lock(mutex_);
  ready_.store(true);
  std::vector<std::string> out;
  out.swap(paths_);
  return out;
}

namespace {

std::optional<fs::path> own_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe;
}

// The program's own file, named as written or through another spelling of
// it ("./tolvane", "build/tolvane", a link to it). Comparing only the text as
// written would keep argv[0] of a relative launch and open the program itself.
bool is_own_executable(const fs::path& arg, const fs::path& exe) {
  if (arg == exe) return true;  // component by component
  std::error_code ec;
  fs::path resolved = fs::canonical(arg, ec);
  return !ec && resolved == exe;
}

bool names_regular_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);  // follows links
}

bool names_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);  // follows links
}

// The absolute form of a name given relative to cwd. "." and ".." are taken
// out only where that still names the same file: after a link, ".." leads
// somewhere else than the written path suggests.
fs::path absolute_in(const fs::path& p, const std::string& cwd) {
  const fs::path joined = p.is_absolute() ? p : fs::path(cwd) / p;
  const fs::path tidy = joined.lexically_normal();
  std::error_code ec;
  return tidy == joined || fs::equivalent(joined, tidy, ec) ? tidy : joined;
}

}  // namespace

std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::string& cwd) {
  const std::optional<fs::path> exe = own_executable();
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    if (arg.empty() || arg.front() == '-') continue;
    const fs::path p = absolute_in(fs::path(arg), cwd);
    if (exe && is_own_executable(p, *exe)) continue;
    if (names_folder(p)) {
      // A folder opens in the side panel; "." and "dir/" are named without the trailing slash.
      const fs::path folder = p.has_filename() ? p : p.parent_path();
      out.push_back(documents::utf::lossy_utf8(folder.string()));
      continue;
    }
    if (!names_regular_file(p)) continue;
    out.push_back(documents::utf::lossy_utf8(p.string()));
  }
  return out;
}

}  // namespace tolvane::bridge
