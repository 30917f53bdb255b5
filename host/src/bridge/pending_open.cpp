#include "bridge/pending_open.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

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
    if (!names_regular_file(p)) continue;
    out.push_back(utf8_lossy(p.string()));
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte
    // (which excludes overlong forms, surrogates and values past U+10FFFF).
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // One replacement for the longest valid prefix of a broken sequence.
    std::size_t j = 1;
    while (j < len && i + j < n) {
      const unsigned char b = s[i + j];
      const bool ok = j == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++j;
    }
    if (j == len) {
      out.append(bytes.substr(i, len));
    } else {
      out += kReplacement;
    }
    i += j;
  }
  return out;
}

}  // namespace tolvane::bridge
