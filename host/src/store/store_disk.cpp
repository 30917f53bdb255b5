#include "store/store_disk.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/unique_fd.hpp"
#include "documents/file_io.hpp"

namespace tolvane::store {
namespace {

using Json = nlohmann::json;

DiskContent damaged(std::string reason, std::string bytes = {}) {
  DiskContent c;
  c.state = DiskState::Damaged;
  c.reason = std::move(reason);
  c.bytes = std::move(bytes);
  return c;
}

// Open failures that say something is wrong with what is at the path itself,
// as opposed to a passing shortage of the process.
bool names_the_file(int err) {
  return err == EACCES || err == EPERM || err == ELOOP || err == ENXIO || err == EISDIR || err == EOPNOTSUPP ||
         err == ENODEV || err == EIO;
}

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

DiskContent read_store_disk(const std::string& path) {
  // O_NONBLOCK and the kind check: a FIFO or a device in the file's place
  // would otherwise block the start for good or be read without end.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return {};
    if (names_the_file(err)) return damaged(documents::file_io::os_error_text(err));
    DiskContent c;
    c.state = DiskState::Failed;
    c.reason = documents::file_io::os_error_text(err);
    return c;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return damaged(documents::file_io::os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return damaged("it is a folder");
  if (!S_ISREG(st.st_mode)) return damaged("it is not a regular file");
  std::string bytes;
  const bool too_large = static_cast<std::uint64_t>(st.st_size) > kMaxStoreBytes;
  bytes.reserve(static_cast<std::size_t>(too_large ? kMaxStoreBytes : static_cast<std::uint64_t>(st.st_size)));
  char buf[65536];
  while (bytes.size() < kMaxStoreBytes) {
    const std::size_t want = std::min<std::size_t>(sizeof buf, kMaxStoreBytes - bytes.size());
    const ssize_t n = ::read(fd.get(), buf, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return damaged(documents::file_io::os_error_text(errno), std::move(bytes));
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (too_large || bytes.size() >= kMaxStoreBytes)
    return damaged("it is larger than " + std::to_string(kMaxStoreBytes >> 20) + " MB", std::move(bytes));
  if (bytes.empty()) return damaged("it is empty");
  Json parsed = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return damaged("it is not valid JSON", std::move(bytes));
  if (!parsed.is_object()) return damaged("it does not hold a JSON object", std::move(bytes));
  DiskContent c;
  c.state = DiskState::Read;
  c.entries = std::move(parsed);
  c.id = id_of(st);
  return c;
}

Result<std::string> move_aside(const std::string& path, std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".damaged-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    // RENAME_NOREPLACE: an earlier damaged copy is never overwritten, not
    // even by a second instance moving its own at the same moment.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    int err = errno;
    if (err == EINVAL) {
      // A file system without the flag: a check, then a plain rename.
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) continue;
      if (::rename(path.c_str(), target.c_str()) == 0) return target;
      err = errno;
    }
    if (err == EEXIST) continue;
    return fail(documents::file_io::os_error_text(err));
  }
  return fail("too many damaged copies beside it");
}

Result<StoreLock> StoreLock::take(const std::string& store_path) {
  const std::string lock_path = store_path + ".lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail("could not lock " + lock_path + ": " + documents::file_io::os_error_text(errno));
  StoreLock lock(fd);
  // Another instance holds it for the length of one write; one that never
  // lets go (stopped, hung on a dead network folder) must not freeze this
  // window, so the wait has an end and the save fails instead.
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) return fail("could not lock " + lock_path + ": " + documents::file_io::os_error_text(err));
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("another Tolvane has held " + lock_path + " too long; nothing was written");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return lock;
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tolvane::store
