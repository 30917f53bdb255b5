#pragma once
// File-system pieces of the document service, shared by its sources and
// reachable from tests: failure texts of system errors, bounded reading of an
// open file, and the parts of a replacing write.
#include <sys/stat.h>

#include <cstddef>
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
// Where a name of at most kNameMax bytes is all a folder entry may hold.
inline constexpr std::size_t kNameMax = 255;
// The temporary sibling that a write goes through: folder/.name.<suffix>.tmp,
// the name shortened (at a character's start) so that the entry stays within
// kNameMax bytes.
std::string temp_path(const TargetName& target, std::string_view suffix);

// The permission bits a replacement gets: the old file's, less set-user-ID
// (set-group-ID) when the replacement's owner (group) is not the old one's,
// so that a save never hands those rights to someone else.
mode_t replacement_mode(const struct stat& old, uid_t new_uid, gid_t new_gid);

// Where a write of path lands: symbolic links followed to the file they
// name (a link to a missing file names a new file there). An existing file
// must be a regular file its user may write; a folder, FIFO, device or
// socket is refused, never replaced.
struct WriteTarget {
  std::string path;  // no symbolic link in its last component
  bool exists = false;
  struct stat st {};
};
Result<WriteTarget> resolve_target(const std::string& path);

// Hands each piece of a file's new content to the file; false once a write
// has failed (the producer may stop early then).
using PieceWriter = std::function<bool(std::string_view)>;
// Hands a file's whole new content to write, piece by piece.
using Producer = std::function<void(const PieceWriter&)>;

// Whether a write may go into the file itself where a replacement cannot
// keep it the same file. A file of the program's own that must never be
// seen half-written (the preferences) refuses that, and such a save fails.
enum class InPlace { Allowed, Refused };

// Replaces the file at path with the content produced piece by piece, so
// that a large text is encoded into a small buffer and written as it goes
// instead of being converted whole first. The file stays the same file to
// everyone else: the replacement gets its owner, group, permission bits,
// ACL and extended attributes before the rename, and where any of these
// cannot be given (another user's file), or the file has further hard links,
// or its folder refuses a sibling, the file is written in place instead
// (not atomic: room for the new text is reserved first, so a full disk
// leaves the file as it was, but a failing device part way leaves it mixed).
// produce may run twice (the in-place write measures first) and must hand
// the same bytes each time.
//
// commit, when given, runs right before the old file is replaced by the
// rename or overwritten in place; its failure ends the write there with
// nothing changed. written, when given, gets the status of the new file
// as written (taken from its own descriptor, not from the path).
using Commit = std::function<Status()>;
Status replace_file_streamed(const std::string& path, const Producer& produce, InPlace in_place = InPlace::Allowed,
                             const Commit& commit = {}, struct stat* written = nullptr);

}  // namespace tolvane::documents::file_io
