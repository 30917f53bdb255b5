#include "store/snapshot_files.hpp"

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/file_io.hpp"

namespace tolvane::store {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kSuffix = ".snap";
constexpr std::string_view kLockSuffix = ".lock";

Failure os_failure(int err) { return fail(documents::file_io::os_error_text(err)); }

std::string new_instance_id() {
  std::random_device random;
  std::mt19937_64 mix((std::uint64_t(random()) << 32) ^ random() ^ std::uint64_t(::getpid()));
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(mix()));
  return id;
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Done{};
}

Status make_folder(const std::string& dir) {
  const std::string::size_type slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string parent = dir.substr(0, slash);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0) {
      if (Status made = make_folder(parent); !made) return made;
    }
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return os_failure(errno);
  return Done{};
}

// One JSON string, without its quotes, of a piece of text; pieces of one
// text joined are that text's JSON string.
std::string json_piece(std::string_view text) {
  std::string out = Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  return out.substr(1, out.size() - 2);
}

std::optional<std::string> read_whole(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

// A snapshot file's lines: facts, text, then changes up to the first damaged
// line (a change after a damaged one could not apply to the right text).
std::optional<Json> parse_snapshot(const std::string& bytes) {
  std::vector<std::string_view> lines;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) break;  // a line without its end is torn
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (lines.size() < 2) return std::nullopt;
  Json meta = Json::parse(lines[0], nullptr, false);
  Json text = Json::parse(lines[1], nullptr, false);
  if (!meta.is_object() || !text.is_string()) return std::nullopt;
  Json entries = Json::array();
  for (std::size_t i = 2; i < lines.size(); i++) {
    Json entry = Json::parse(lines[i], nullptr, false);
    if (!entry.is_object()) break;
    entries.push_back(std::move(entry));
  }
  return Json{{"meta", std::move(meta)}, {"text", std::move(text)}, {"entries", std::move(entries)}};
}

// "<instance>-<doc>.snap" -> instance; empty for any other name.
std::string instance_of(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.size() <= kSuffix.size() ||
      name.substr(name.size() - kSuffix.size()) != kSuffix)
    return {};
  const auto dash = name.find('-');
  return dash == std::string_view::npos ? std::string() : std::string(name.substr(0, dash));
}

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

}  // namespace

bool is_snapshot_doc_name(std::string_view doc) {
  if (doc.empty() || doc.size() > 64) return false;
  for (char c : doc)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

SnapshotFiles::SnapshotFiles(std::string folder)
    : dir_(std::move(folder) + "/snapshots"), instance_(new_instance_id()) {}

SnapshotFiles::~SnapshotFiles() {
  // A run that ends with its snapshots removed leaves no lock file behind.
  if (lock_) release_if_empty(instance_);
}

std::string SnapshotFiles::path_of(std::string_view doc) const {
  return dir_ + "/" + instance_ + "-" + std::string(doc) + std::string(kSuffix);
}

Status SnapshotFiles::ensure_own_lock() {
  if (lock_) return Done{};
  if (Status made = make_folder(dir_); !made) return made;
  const std::string path = dir_ + "/" + instance_ + std::string(kLockSuffix);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return os_failure(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return os_failure(err);
  }
  lock_.emplace(fd);
  return Done{};
}

Status SnapshotFiles::write(std::string_view doc, const Json& meta, std::string_view text, bool continued, bool more) {
  if (!is_snapshot_doc_name(doc)) return fail("not a document name: " + std::string(doc));
  const std::string target = path_of(doc);
  const std::string temp = dir_ + "/." + instance_ + "-" + std::string(doc) + ".tmp";
  if (!continued) {
    writing_.reset();
    writing_doc_.clear();
    if (Status locked = ensure_own_lock(); !locked) return locked;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return os_failure(errno);
    writing_.emplace(fd);
    writing_doc_ = std::string(doc);
    if (Status s = write_all(fd, meta.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\""); !s) {
      writing_.reset();
      ::unlink(temp.c_str());
      return s;
    }
  } else if (!writing_ || writing_doc_ != doc) {
    return fail("no snapshot of " + std::string(doc) + " is being written");
  }
  const int fd = writing_->get();
  Status s = write_all(fd, json_piece(text));
  if (s && !more) s = write_all(fd, "\"\n");
  if (s && !more && ::fsync(fd) != 0) s = os_failure(errno);
  if (s && !more) {
    const int closed = writing_->close();
    if (closed != 0) s = os_failure(closed);
  }
  if (s && !more && ::rename(temp.c_str(), target.c_str()) != 0) s = os_failure(errno);
  if (!s || !more) {
    writing_.reset();
    writing_doc_.clear();
    if (!s) ::unlink(temp.c_str());
  }
  return s;
}

Status SnapshotFiles::append(std::string_view doc, const Json& entry) {
  if (!is_snapshot_doc_name(doc)) return fail("not a document name: " + std::string(doc));
  const std::string path = path_of(doc);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (!fd.valid()) return os_failure(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_failure(errno);
  const std::string line = entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  if (Status s = write_all(fd.get(), line); !s) {
    // Half a line would hide every later change: the file goes back to its
    // last whole line.
    if (::ftruncate(fd.get(), st.st_size) != 0) {
      // nothing more to do: the reader stops at the damaged line
    }
    return s;
  }
  const int closed = fd.close();
  return closed == 0 ? Status(Done{}) : Status(os_failure(closed));
}

Status SnapshotFiles::remove(std::string_view doc) {
  if (!is_snapshot_doc_name(doc)) return fail("not a document name: " + std::string(doc));
  if (writing_doc_ == doc) {
    writing_.reset();
    writing_doc_.clear();
    ::unlink((dir_ + "/." + instance_ + "-" + std::string(doc) + ".tmp").c_str());
  }
  if (::unlink(path_of(doc).c_str()) != 0 && errno != ENOENT) return os_failure(errno);
  return Done{};
}

void SnapshotFiles::begin_life() {
  if (!lock_) return;  // nothing was written under this instance yet
  bool has_files = false;
  for (const std::string& name : folder_names(dir_)) has_files = has_files || instance_of(name) == instance_;
  if (!has_files) return;
  lock_.reset();
  instance_ = new_instance_id();
}

Result<Json> SnapshotFiles::stale() {
  Json out = Json::array();
  const std::vector<std::string> names = folder_names(dir_);
  // A run that ended without removing its lock file (every run that does
  // not get to its destructor) leaves only that: it goes once it is free.
  for (const std::string& name : names) {
    if (name.size() <= kLockSuffix.size() || name.substr(name.size() - kLockSuffix.size()) != kLockSuffix) continue;
    const std::string instance = name.substr(0, name.size() - kLockSuffix.size());
    if (instance == instance_ || claimed_.count(instance)) continue;
    bool has_files = false;
    for (const std::string& other : names) has_files = has_files || instance_of(other) == instance;
    if (has_files) continue;
    const int fd = ::open((dir_ + "/" + name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink((dir_ + "/" + name).c_str());
    ::close(fd);
  }
  for (const std::string& name : names) {
    const std::string instance = instance_of(name);
    if (instance.empty() || instance == instance_) continue;
    if (!claimed_.count(instance)) {
      const std::string lock = dir_ + "/" + instance + std::string(kLockSuffix);
      const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);  // its instance still runs
        continue;
      }
      claimed_.try_emplace(instance, fd);
    }
    const std::optional<std::string> bytes = read_whole(dir_ + "/" + name);
    if (!bytes) continue;
    std::optional<Json> snap = parse_snapshot(*bytes);
    if (!snap) continue;
    (*snap)["key"] = name;
    out.push_back(std::move(*snap));
  }
  return out;
}

Status SnapshotFiles::discard(std::string_view key) {
  const std::string name(key);
  const std::string instance = instance_of(name);
  if (instance.empty() || name.find('/') != std::string::npos || !claimed_.count(instance))
    return fail("not a snapshot left over: " + name);
  if (::unlink((dir_ + "/" + name).c_str()) != 0 && errno != ENOENT) return os_failure(errno);
  release_if_empty(instance);
  return Done{};
}

void SnapshotFiles::release_if_empty(const std::string& instance) {
  for (const std::string& name : folder_names(dir_))
    if (instance_of(name) == instance) return;
  const std::string prefix = "." + instance + "-";
  for (const std::string& name : folder_names(dir_))
    if (name.rfind(prefix, 0) == 0) ::unlink((dir_ + "/" + name).c_str());
  // Unlinked while still held, so nobody can take it for a gone instance's.
  ::unlink((dir_ + "/" + instance + std::string(kLockSuffix)).c_str());
  if (instance == instance_) lock_.reset();
  else claimed_.erase(instance);
}

}  // namespace tolvane::store
