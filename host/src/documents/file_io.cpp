// The low-level file side of saving: whole writes, chunked reads, where a
// write lands, and replacing a file through a temporary sibling and a rename
// or in place.
#include "documents/file_io.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "common/unique_fd.hpp"
#include "documents/utf_codec.hpp"

namespace tolvane::documents {

namespace file_io {
namespace {

int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, std::min<std::size_t>(left, std::size_t{1} << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes every piece the producer gives; the first failure stops it and is
// returned (0 when all went out).
int write_produced(int fd, const std::function<void(const PieceWriter&)>& produce) {
  int error = 0;
  produce([&](std::string_view piece) {
    if (error == 0) error = write_all(fd, piece);
    return error == 0;
  });
  return error;
}

int flush_all(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::string os_error_text(int err) {
  char buf[256];
  // GNU strerror_r may answer a static string instead of filling buf.
  const char* text = ::strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

Failure io_failure(int err) { return fail(std::string(kFileErrorPrefix) + os_error_text(err)); }

Failure io_failure(std::string_view own_text) { return fail(std::string(kFileErrorPrefix).append(own_text)); }

Result<std::uint64_t> read_chunks(int fd, std::uint64_t limit, const std::function<void(std::string_view)>& sink) {
  // Small enough to stay in the cache while it is decoded.
  constexpr std::size_t kChunk = 128 * 1024;
  const std::unique_ptr<char[]> buf(new char[kChunk]);
  std::uint64_t total = 0;
  while (total <= limit) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit + 1 - total));
    const ssize_t n = ::read(fd, buf.get(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_failure(errno);
    }
    if (n == 0) return total;
    total += static_cast<std::uint64_t>(n);
    if (total <= limit) sink(std::string_view(buf.get(), static_cast<std::size_t>(n)));
  }
  return fail(std::string(kTooLarge));
}

std::optional<TargetName> split_target(std::string_view path) {
  // Trailing separators and "." components name nothing of their own.
  std::string_view p = path;
  for (;;) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    if (p.size() >= 2 && p.ends_with("/.")) {
      p.remove_suffix(1);
      continue;
    }
    break;
  }
  if (p.empty() || p == "." || p == "/") return std::nullopt;
  const std::size_t slash = p.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (name == "..") return std::nullopt;
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return TargetName{folder.empty() ? std::string(".") : std::string(folder), std::string(name)};
}

std::string temp_path(const TargetName& target, std::string_view suffix) {
  std::string out = target.folder;
  if (out.back() != '/') out += '/';
  std::string name = utf::lossy_utf8(target.name);
  // ".", the name, ".", the suffix, ".tmp".
  const std::size_t room = kNameMax - std::min(kNameMax, 2 + suffix.size() + 4);
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  out += '.';
  out += name;
  out += '.';
  out += suffix;
  out += ".tmp";
  return out;
}

mode_t replacement_mode(const struct stat& old, uid_t new_uid, gid_t new_gid) {
  mode_t mode = old.st_mode & 07777;
  if (new_uid != old.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (new_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

Result<WriteTarget> resolve_target(const std::string& path) {
  if (path.find('\0') != std::string::npos) return io_failure(EINVAL);
  if (!split_target(path)) return io_failure(kNoFileName);
  WriteTarget out;
  out.path = path;
  // As many links as the system itself follows in one lookup.
  for (int hops = 0;; ++hops) {
    if (::lstat(out.path.c_str(), &out.st) != 0) {
      if (errno == ENOENT) {
        out.exists = false;
        return out;
      }
      return io_failure(errno);
    }
    if (!S_ISLNK(out.st.st_mode)) break;
    if (hops == 40) return io_failure(ELOOP);
    std::string link(static_cast<std::size_t>(out.st.st_size > 0 ? out.st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(out.path.c_str(), link.data(), link.size());
    if (n < 0) return io_failure(errno);
    if (static_cast<std::size_t>(n) >= link.size()) return io_failure(ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(n));
    if (link.empty()) return io_failure(ENOENT);
    if (link.front() != '/') {
      const auto at = split_target(out.path);
      if (!at) return io_failure(kNoFileName);
      link = at->folder + "/" + link;
    }
    if (!split_target(link)) return io_failure(kNoFileName);
    out.path = std::move(link);
  }
  out.exists = true;
  if (S_ISDIR(out.st.st_mode)) return io_failure(EISDIR);
  if (!S_ISREG(out.st.st_mode)) return io_failure(kNotRegular);
  // The rename needs only the folder's permission; a file its user may not
  // write is refused here rather than replaced behind its back.
  if (::faccessat(AT_FDCWD, out.path.c_str(), W_OK, AT_EACCESS) != 0) return io_failure(errno);
  return out;
}

namespace {

// Writes the bytes into the file itself: the only way when there is no
// sibling to go through, or when the file must stay the same inode. The room
// for the new text is taken before a byte of the old one is overwritten, so
// a full disk refuses the save and leaves the file as it was; a failure of
// the write itself part way still leaves the file mixed.
Status write_in_place(const std::string& path, const Producer& produce, const Commit& commit, struct stat* written) {
  // O_NONBLOCK: a path that is no longer a regular file is refused below
  // instead of blocking.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return io_failure(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return io_failure(errno);
  if (!S_ISREG(st.st_mode)) return io_failure(kNotRegular);

  std::uint64_t size = 0;
  produce([&](std::string_view piece) {
    size += piece.size();
    return true;
  });
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return io_failure(EFBIG);
  if (commit) {
    if (Status ok = commit(); !ok) return ok;
  }
  // The system call itself, not posix_fallocate: glibc's stand-in for file
  // systems without it reads through the descriptor, which is write-only
  // here, and reserves nothing. Those file systems are written as before.
  if (size > 0) {
    while (::fallocate(fd.get(), 0, 0, static_cast<off_t>(size)) != 0) {
      if (errno == EINTR) continue;
      if (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) break;
      return io_failure(errno);
    }
  }
  if (int err = write_produced(fd.get(), produce)) return io_failure(err);
  // The old text may have been longer, and the reservation may have grown the
  // file past the new one.
  while (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return io_failure(errno);
  }
  if (int err = flush_all(fd.get())) return io_failure(err);
  if (written && ::fstat(fd.get(), written) != 0) return io_failure(errno);
  if (int err = fd.close()) return io_failure(err);
  return Done{};
}

// Twelve letters and digits from the system's random source: a name nobody
// can plant ahead of the write.
std::string random_suffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  unsigned char bytes[12];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string out;
  for (unsigned char b : bytes) out += kAlphabet[b & 31];
  return out;
}

std::vector<std::string> xattr_names(const std::function<ssize_t(char*, std::size_t)>& list) {
  std::vector<std::string> names;
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size <= 0) return names;
    std::string buf(static_cast<std::size_t>(size), '\0');
    const ssize_t got = list(buf.data(), buf.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = buf.find('\0', at);
      if (end == std::string::npos) break;
      if (end > at) names.emplace_back(buf, at, end - at);
      at = end + 1;
    }
    return names;
  }
}

std::optional<std::string> xattr_value(const std::function<ssize_t(void*, std::size_t)>& get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = get(value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives the replacement (open as fd) the old file's owner, group, permission
// bits, ACL and extended attributes; answers 0, or the errno of the first
// that could not be given.
int keep_identity(int fd, const WriteTarget& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  // Owner first: a change of owner clears the set-ID bits and file
  // capabilities, which the steps after it give back.
  if (now.st_uid != old.st.st_uid || now.st_gid != old.st.st_gid) {
    if (::fchown(fd, old.st.st_uid, old.st.st_gid) != 0) return errno;
    if (::fstat(fd, &now) != 0) return errno;
  }
  if (::fchmod(fd, replacement_mode(old.st, now.st_uid, now.st_gid)) != 0) return errno;

  // The ACL is the extended attribute system.posix_acl_access. What the new
  // file got from its folder (a default ACL) and the old file lacks goes.
  const char* path = old.path.c_str();
  const auto wanted = xattr_names([&](char* b, std::size_t n) { return ::llistxattr(path, b, n); });
  const auto got = xattr_names([&](char* b, std::size_t n) { return ::flistxattr(fd, b, n); });
  for (const std::string& name : got) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) return errno;
  }
  for (const std::string& name : wanted) {
    const auto value = xattr_value([&](void* b, std::size_t n) { return ::lgetxattr(path, name.c_str(), b, n); });
    if (!value) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    const auto have = xattr_value([&](void* b, std::size_t n) { return ::fgetxattr(fd, name.c_str(), b, n); });
    if (have == value) continue;
    if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return errno;
  }
  return 0;
}

}  // namespace

Status replace_file_streamed(const std::string& path, const Producer& produce, InPlace in_place, const Commit& commit,
                             struct stat* written) {
  auto resolved = resolve_target(path);
  if (!resolved) return fail(resolved.error());
  const WriteTarget& target = *resolved;
  const auto names = split_target(target.path);
  if (!names) return io_failure(kNoFileName);
  // The way out where a replacement cannot keep the file what it was.
  const auto in_place_or = [&](int err) {
    return in_place == InPlace::Allowed ? write_in_place(target.path, produce, commit, written) : io_failure(err);
  };
  // Every hard link must show the new text: they are one inode.
  if (target.exists && target.st.st_nlink > 1) return in_place_or(EMLINK);

  // A new name each time, made with O_EXCL and never through a link: a
  // name someone planted is skipped, never written. The replacement of an
  // existing file is its owner's alone until it gets the old file's bits.
  std::string temp;
  int raw_fd = -1;
  int err = EEXIST;
  for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
    temp = temp_path(*names, random_suffix());
    raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, target.exists ? 0600 : 0666);
    err = raw_fd < 0 ? errno : 0;
  }
  UniqueFd fd(raw_fd);
  // No sibling can be made in a folder the user may not write; the file
  // itself was found writable above, so it is written where it is.
  const auto refused = [](int e) { return e == EACCES || e == EPERM; };
  if (err != 0) {
    if (target.exists && (refused(err) || err == ENAMETOOLONG)) return in_place_or(err);
    return io_failure(err);
  }
  auto drop_temp = [&] {
    fd.close();
    ::unlink(temp.c_str());
  };
  if (int e = write_produced(fd.get(), produce)) {
    drop_temp();
    return io_failure(e);
  }
  // Set before the flush so that they reach the disk together with the
  // bytes. What only the file's owner (or the system) may give is not
  // given away: the file is written in place instead.
  if (target.exists) {
    if (int e = keep_identity(fd.get(), target)) {
      drop_temp();
      return in_place_or(e);
    }
  }
  if (int e = flush_all(fd.get())) {
    drop_temp();
    return io_failure(e);
  }
  // A rename keeps the inode, size and time taken here.
  if (written && ::fstat(fd.get(), written) != 0) {
    const int e = errno;
    drop_temp();
    return io_failure(e);
  }
  if (int e = fd.close()) {
    ::unlink(temp.c_str());
    return io_failure(e);
  }
  if (commit) {
    if (Status ok = commit(); !ok) {
      ::unlink(temp.c_str());
      return ok;
    }
  }
  if (::rename(temp.c_str(), target.path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    // A sticky folder keeps another user's file from being replaced.
    if (target.exists && refused(e)) return in_place_or(e);
    return io_failure(e);
  }
  // Make the rename itself durable; a folder that cannot be flushed changes
  // nothing about the result.
  UniqueFd folder(::open(names->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) (void)flush_all(folder.get());
  return Done{};
}

}  // namespace file_io

}  // namespace tolvane::documents
