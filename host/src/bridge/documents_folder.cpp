/*
 * Runs the path and file operations that the page asks for, and turns every refusal or system
 * error into a failure text built from the path as the page gave it. Nearly all operations first
 * pass their path through inside, which resolves it and confines it to the documents folder. The
 * sources of reads and copies go through readable instead, which first looks in the set filled by
 * hand_over, so a file must be handed over before it can be used from elsewhere. The work is then
 * done on the path these checks return.
 */
#include "bridge/documents_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "common/unique_fd.hpp"

namespace tolvane::bridge {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The same ceiling as documents: nothing larger is ever opened.
constexpr std::uintmax_t kMaxBytes = 104857600;

Failure failed(std::string_view op, const std::string& path, const std::error_code& ec) {
  return fail(std::string(op) + " failed: " + path + ": " + ec.message());
}

Failure already_exists(std::string_view op, const std::string& path) {
  return fail(std::string(op) + " failed: " + path + " already exists");
}

// Compares whole path components, not characters: /d/documents2 is not within /d/documents, though
// the text begins the same. A path equal to the root counts as within.
bool is_within(const fs::path& child, const fs::path& root) {
  auto c = child.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator
    if (c == child.end() || *c != *r) return false;
  }
  return true;
}

}  // namespace

// folder_ is built from the member data_folder_, because the parameter has already been moved
// from. This relies on data_folder_ being declared before folder_ in the class.
DocumentsFolder::DocumentsFolder(std::string data_folder)
    : data_folder_(std::move(data_folder)), folder_((fs::path(data_folder_) / "documents").string()) {}

void DocumentsFolder::hand_over(const std::string& path) {
  if (!path.empty()) handed_over_.insert(path);
}

// The path with `..` and every existing symbolic link resolved, when that lies
// inside the documents folder (or is the folder itself).
Result<std::string> DocumentsFolder::inside(std::string_view op, const std::string& path) const {
  const fs::path given(path);
  if (path.empty() || !given.is_absolute())
    return fail(std::string(op) + " refused: " + path + " is not an absolute path");
  std::error_code ec;
  // The root is resolved too; if the data folder is itself reached through a link, an unresolved
  // root would match none of the resolved paths. The weak form accepts a missing tail, so files
  // not yet created can be checked.
  const fs::path root = fs::weakly_canonical(folder_, ec);
  if (ec) return failed(op, folder_, ec);
  const fs::path resolved = fs::weakly_canonical(given, ec);
  if (ec) return failed(op, path, ec);
  if (!is_within(resolved, root))
    return fail(std::string(op) + " refused: " + path + " is outside the documents folder " + folder_);
  // Links that resolve were followed above; one still standing in the path
  // points nowhere yet, and writing through it would create its target
  // wherever it points.
  for (fs::path step = resolved; is_within(step, root) && step != root; step = step.parent_path()) {
    // symlink_status looks at the link itself. A plain exists or status call would follow it and
    // report a dangling link as missing.
    if (fs::is_symlink(fs::symlink_status(step, ec)))
      return fail(std::string(op) + " refused: " + path + " is outside the documents folder " + folder_);
  }
  return resolved.string();
}

// The match is on the exact text handed over, and that text is returned unresolved. Another
// spelling of the same file falls through to the folder check.
Result<std::string> DocumentsFolder::readable(std::string_view op, const std::string& path) const {
  if (handed_over_.count(path) != 0) return path;
  return inside(op, path);
}

Result<Json> DocumentsFolder::join(const Json& pieces) const {
  fs::path joined;
  for (const Json& piece : pieces) {
    if (!piece.is_string()) return fail("invalid arguments for path.join: every piece must be a string");
    // An absolute piece replaces what came before it: "/a", "b", "/c" gives "/c". Nothing is
    // resolved or confined here; that happens when the result is passed to a file operation.
    joined /= piece.get<std::string>();
  }
  return Json(joined.string());
}

Result<Json> DocumentsFolder::read_file(const std::string& target) {
  constexpr std::string_view op = "fs.readFile";
  auto source = readable(op, target);
  if (!source) return fail(source.error());
  std::error_code ec;
  const auto size = fs::file_size(*source, ec);
  if (ec) return failed(op, target, ec);
  // The size is checked before any content is loaded. A file of exactly 104857600 bytes still
  // passes.
  if (size > kMaxBytes) return fail(std::string(op) + " failed: " + target + " is larger than 100 MB");
  std::ifstream in(*source, std::ios::binary);
  if (!in) return fail(std::string(op) + " failed: " + target + " could not be read");
  // Stream-buffer iterators keep whitespace bytes, and the unsigned element type makes byte 0xE9
  // arrive as 233 instead of -23.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Json(bytes);
}

Result<Json> DocumentsFolder::exists(const std::string& target) {
  auto path = inside("fs.exists", target);
  if (!path) return fail(path.error());
  std::error_code ec;
  // An error while looking is answered as false; a path outside the folder is a failure, not
  // false.
  return Json(fs::exists(*path, ec));
}

Result<Json> DocumentsFolder::mkdir(const std::string& target, bool recursive) {
  constexpr std::string_view op = "fs.mkdir";
  auto path = inside(op, target);
  if (!path) return fail(path.error());
  std::error_code ec;
  // A directory that already exists is no error in either form. Without recursive, a missing
  // parent is.
  if (recursive) fs::create_directories(*path, ec);
  else fs::create_directory(*path, ec);
  if (ec) return failed(op, target, ec);
  return Json(nullptr);
}

Result<Json> DocumentsFolder::read_dir(const std::string& target) {
  constexpr std::string_view op = "fs.readDir";
  auto path = inside(op, target);
  if (!path) return fail(path.error());
  std::error_code ec;
  Json entries = Json::array();
  for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) {
    // The type queries get their own error code, so a failed one cannot end the listing through
    // ec. They follow links: a link to a file has both isFile and isSymlink true.
    std::error_code kind;
    entries.push_back(Json{{"name", it->path().filename().string()},
                           {"isFile", it->is_regular_file(kind)},
                           {"isDirectory", it->is_directory(kind)},
                           {"isSymlink", it->is_symlink(kind)}});
  }
  // An iteration error also ends the loop, so without this check a partial list would pass for a
  // complete one.
  if (ec) return failed(op, target, ec);
  std::sort(entries.begin(), entries.end(),
            [](const Json& a, const Json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return entries;
}

// The page always asks for a free name first; an existing file is never
// replaced, so a race with another writer loses no data.
Result<std::string> DocumentsFolder::new_file(std::string_view op, const std::string& target) const {
  auto path = inside(op, target);
  if (!path) return path;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(*path, ec))) return already_exists(op, target);
  return path;
}

Result<Json> DocumentsFolder::copy_file(const std::string& from, const std::string& to) {
  constexpr std::string_view op = "fs.copyFile";
  auto path = new_file(op, to);
  if (!path) return fail(path.error());
  auto source = readable(op, from);
  if (!source) return fail(source.error());
  std::error_code ec;
  if (!fs::is_regular_file(*source, ec)) return fail(std::string(op) + " failed: " + from + " is not a file");
  // With no options set, the copy fails if the destination has appeared since new_file looked.
  fs::copy_file(*source, *path, fs::copy_options::none, ec);
  if (ec) return failed(op, from, ec);
  return Json(nullptr);
}

Result<Json> DocumentsFolder::write_file(const std::string& target, const Json& data) {
  constexpr std::string_view op = "fs.writeFile";
  auto path = inside(op, target);
  if (!path) return fail(path.error());
  std::string bytes;
  bytes.reserve(data.size());
  for (const Json& b : data) {
    // A signed value when built here, an unsigned one when parsed from the page.
    const bool byte = b.is_number_unsigned()
                          ? b.get<std::uint64_t>() <= 255
                          : b.is_number_integer() && b.get<std::int64_t>() >= 0 && b.get<std::int64_t>() <= 255;
    // Refuses 256, -1 and 1.5 alike. All data is checked before the file is opened, so bad input
    // leaves no file behind.
    if (!byte) return fail("invalid arguments for fs.writeFile: `data` must hold byte values");
    bytes.push_back(static_cast<char>(b.get<std::uint8_t>()));
  }
  // The open itself is the check that no file (nor link) stands there, so
  // one that appears meanwhile is never replaced or followed.
  UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST) return already_exists(op, target);
    return failed(op, target, std::error_code(errno, std::generic_category()));
  }
  int err = 0;
  for (std::size_t done = 0; done < bytes.size() && err == 0;) {
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    // An interrupted write leaves err and done untouched, so the same bytes are tried again.
    if (n < 0 && errno != EINTR) err = errno;
    // Without this, a write that takes nothing would repeat forever.
    if (n == 0) err = EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The first error wins; the close result counts when all writes succeeded.
  if (const int closed = fd.close(); err == 0) err = closed;
  // Half a file would later pass for a whole one: none is left instead.
  if (err != 0) {
    ::unlink(path->c_str());
    return failed(op, target, std::error_code(err, std::generic_category()));
  }
  return Json(nullptr);
}

}  // namespace tolvane::bridge
