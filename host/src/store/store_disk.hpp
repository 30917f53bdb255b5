#pragma once
// The store file on disk: read without ever blocking or reading without
// bound, moved aside when it is damaged, and locked against the other
// instances that share the data folder.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace tolvane::store {

// No store the page writes comes near this: eight snapshots of 1 MiB each,
// escaped, stay well below. A larger file is judged damaged, and only this
// much of it is read.
inline constexpr std::uint64_t kMaxStoreBytes = 64ull << 20;

enum class DiskState {
  Missing,  // no file: an empty store
  Read,     // entries holds the file's object
  Damaged,  // there is something that is not a store: to be moved aside
  Failed,   // could not be read just now (out of descriptors, ...): left alone
};

// Which file is at the path: a replacement is a new file, so any other
// writer's save changes this.
struct FileId {
  std::uint64_t dev = 0, ino = 0, size = 0;
  std::int64_t mtime_s = 0, mtime_ns = 0;
  bool operator==(const FileId&) const = default;
};
// The file at path as it is now; nullopt when there is none or it cannot be told.
std::optional<FileId> file_id(const std::string& path);

struct DiskContent {
  DiskState state = DiskState::Missing;
  nlohmann::json entries = nlohmann::json::object();
  std::string reason;        // why it is Damaged or Failed
  std::string bytes;         // what was read of a Damaged file, for salvage
  std::optional<FileId> id;  // of the file that was Read
};

// Reads the store file at path: opened without blocking (a FIFO in its
// place), judged by its kind and size before anything is read.
DiskContent read_store_disk(const std::string& path);

// Renames path to path + ".damaged-" + the UTC time (a counter added when
// that name is taken), never over an existing entry; answers the new path.
Result<std::string> move_aside(const std::string& path, std::time_t now);

// How long a save waits for another instance's lock before it gives up.
inline constexpr std::chrono::milliseconds kLockWait{3000};

// An exclusive advisory lock on path + ".lock", held while it lives.
class StoreLock {
 public:
  static Result<StoreLock> take(const std::string& store_path);
  StoreLock(StoreLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StoreLock& operator=(StoreLock&&) = delete;
  StoreLock(const StoreLock&) = delete;
  ~StoreLock();

 private:
  explicit StoreLock(int fd) : fd_(fd) {}
  int fd_;  // closing it releases the lock
};

}  // namespace tolvane::store
