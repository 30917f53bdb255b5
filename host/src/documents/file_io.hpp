#pragma once
// File-system pieces of the document service, shared by its sources and
// reachable from tests: failure texts of system errors, bounded reading of an
// open file, and the parts of a replacing write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::documents::file_io {

inline constexpr std::string_view kFileErrorPrefix = "file error: ";
inline constexpr std::string_view kNoFileName = "path has no file name";
inline constexpr std::string_view kNotRegular = "not a regular file";
inline constexpr std::string_view kTooLarge = "document is over the 100 MB limit";

// "No such file or directory (os error 2)": the system's text for errno err.
std::string os_error_text(int err);
// "file error: " + os_error_text(err).
Failure io_failure(int err);
Failure io_failure(std::string_view own_text);

// Reads fd to its end in pieces handed to sink, and answers the number of
// bytes read. Never reads more than limit + 1 bytes: a file that grew past
// the limit since its size was taken is refused with the size-limit text
// instead of being read on (the piece over the limit is not handed on).
Result<std::uint64_t> read_chunks(int fd, std::uint64_t limit, const std::function<void(std::string_view)>& sink);

struct TargetName {
  std::string folder;  // "." when the path has no parent
  std::string name;    // the last component, as bytes
};
// Splits a path the way the write needs it; nullopt when the path has no file
// name (empty, the root, or ending in "." or "..").
std::optional<TargetName> split_target(std::string_view path);
// The temporary sibling that a write goes through: folder/.name.tmp-<pid>.
std::string temp_path(const TargetName& target, long pid);

// Whether a process with this id runs (a zombie does not). A process of
// another user counts as running.
bool process_running(long pid);
// Removes the temporary siblings of target left by writes whose process no
// longer runs (a killed save); never own_pid's, never a running process's.
void remove_dead_leftovers(const TargetName& target, long own_pid);

// Hands each piece of a file's new content to the file; false once a write
// has failed (the producer may stop early then).
using PieceWriter = std::function<bool(std::string_view)>;

// What a write does with an existing, writable file whose folder refuses
// the temporary sibling: fail, or write the file in place (not atomic: room
// for the new text is reserved first, so a full disk leaves the file as it
// was, but a failing device part way leaves it mixed).
enum class FolderRefuses { Fail, WriteInPlace };

// replace_file with the content produced piece by piece, so that a large
// text is encoded into a small buffer and written as it goes instead of
// being converted whole first. A file its user may not write is refused.
// produce may run twice (the in-place write measures first) and must hand
// the same bytes each time.
Status replace_file_streamed(const std::string& path, const std::function<void(const PieceWriter&)>& produce,
                             FolderRefuses folder_refuses = FolderRefuses::Fail);

}  // namespace tolvane::documents::file_io
