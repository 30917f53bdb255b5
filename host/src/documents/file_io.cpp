// The low-level file side of saving: whole writes, chunked reads, temporary
// siblings and their leftovers, and replacing a file through a rename.
#include "documents/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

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

std::string temp_path(const TargetName& target, long pid) {
  std::string out = target.folder;
  if (out.back() != '/') out += '/';
  out += '.';
  out += utf::lossy_utf8(target.name);
  out += ".tmp-";
  out += std::to_string(pid);
  return out;
}

bool process_running(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  // A process that was killed but not yet reaped writes nothing any more.
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat_file, line)) return true;
  const std::size_t close = line.rfind(')');
  return !(close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z');
}

void remove_dead_leftovers(const TargetName& target, long own_pid) {
  const std::string prefix = "." + utf::lossy_utf8(target.name) + ".tmp-";
  DIR* dir = ::opendir(target.folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    // Only names this service makes: the id in plain decimal.
    if (digits.empty() || digits.size() > 10 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const long pid = std::stol(std::string(digits));
    // Our own leftover is replaced by the write itself; a running process
    // may be writing its file right now.
    if (pid == own_pid || process_running(pid)) continue;
    (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

namespace {

// Writes the bytes into the file itself, for a file its user may write in a
// folder they may not: there is no sibling to go through. The room for the
// new text is taken before a byte of the old one is overwritten, so a full
// disk refuses the save and leaves the file as it was; a failure of the
// write itself part way still leaves the file mixed.
Status write_in_place(const std::string& path, const std::function<void(const PieceWriter&)>& produce) {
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
  if (int err = fd.close()) return io_failure(err);
  return Done{};
}

}  // namespace

Status replace_file_streamed(const std::string& path, const std::function<void(const PieceWriter&)>& produce,
                             FolderRefuses folder_refuses) {
  if (path.find('\0') != std::string::npos) return io_failure(EINVAL);
  const auto target = split_target(path);
  if (!target) return io_failure(kNoFileName);
  // The rename needs only the folder's permission; a file its user may not
  // write is refused here rather than replaced behind its back.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return io_failure(errno);
  const long pid = static_cast<long>(::getpid());
  remove_dead_leftovers(*target, pid);
  const std::string temp = temp_path(*target, pid);

  // The name is predictable: whatever stands there (our own leftover of a
  // crashed save, or a link planted by someone who may write the folder) is
  // removed, and a file made anew, never opened through a link. What cannot
  // be removed makes the open fail.
  (void)::unlink(temp.c_str());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    const int err = errno;
    // Another user's entry in a sticky folder, or a folder of that name.
    if (err == EEXIST) return io_failure("the temporary file " + temp + " is in the way and cannot be removed");
    // No sibling can be made in a folder the user may not write; the file
    // itself was found writable above, so it is written where it is.
    struct stat existing {};
    if (err == EACCES && folder_refuses == FolderRefuses::WriteInPlace && ::stat(path.c_str(), &existing) == 0 &&
        S_ISREG(existing.st_mode))
      return write_in_place(path, produce);
    return io_failure(err);
  }
  auto abandon = [&](int err) {
    fd.close();
    ::unlink(temp.c_str());
    return io_failure(err);
  };
  if (int err = write_produced(fd.get(), produce)) return abandon(err);
  // An existing file keeps its permission bits; set before the flush so that
  // they reach the disk together with the bytes.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) (void)::fchmod(fd.get(), old.st_mode & 07777);
  if (int err = flush_all(fd.get())) return abandon(err);
  if (int err = fd.close()) {
    ::unlink(temp.c_str());
    return io_failure(err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return io_failure(err);
  }
  // Make the rename itself durable; a folder that cannot be flushed changes
  // nothing about the result.
  UniqueFd folder(::open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) (void)flush_all(folder.get());
  return Done{};
}

}  // namespace file_io

}  // namespace tolvane::documents
