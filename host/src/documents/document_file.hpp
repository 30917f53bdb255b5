#pragma once
// Reading, writing and watching text documents on disk: size limits, file
// kinds, atomic replacement and status. The text side is document_text.hpp.
// No GTK here.
#include <sys/stat.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "documents/document_text.hpp"
#include "documents/file_io.hpp"

namespace tolvane::documents {

inline constexpr std::uint64_t kSizeLimit = 104857600;  // 100 MB

// Which file a path named when it was last read or written: another
// program's save changes at least one of these (a replacement its inode, a
// rewrite in place its size or modification time).
struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ms = 0;
};
FileIdentity identity_of(const struct stat& st);
// Equal as the page holds them: its numbers are doubles, so a value past
// 2^53 comes back rounded and is compared rounded.
bool same_identity(const FileIdentity& a, const FileIdentity& b);

// What a write must find at its path just before it replaces (or writes
// into) the file: the file the document last read or wrote, or no file at
// all (the user has seen it deleted). Anything else refuses the write with
// kChangedOnDisk and leaves the path untouched.
struct ExpectedFile {
  bool absent = false;
  FileIdentity identity;
};
inline constexpr std::string_view kChangedOnDisk = "the file changed on disk since it was last read or written";

struct ReadResult {
  std::string content;  // UTF-8, line feeds only
  Encoding encoding;
  Eol eol;
  std::uint64_t size;
  std::int64_t mtime_ms;
  // The file as it was read (size and time as above).
  std::uint64_t dev;
  std::uint64_t ino;
  // False when the user may not write the file (its mode, a read-only
  // mount): a save would be refused, so the page can say so at once.
  bool writable;
  // False when the text is not the file's bytes read exactly (see Decoded):
  // the page shows it read-only.
  bool exact;
  // The file's breaks are not all of eol's style: a save changes some.
  bool mixed_eol;
};

struct StatResult {
  bool exists;
  std::optional<std::int64_t> mtime_ms;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> dev;
  std::optional<std::uint64_t> ino;
};

// Milliseconds since the epoch, truncated toward zero and clamped to 64
// bits; 0 for a sub-second part out of range.
std::int64_t mtime_ms(const struct timespec& ts);
// Replaces the file at path as file_io::replace_file_streamed does (a file its
// user may not write is refused); by default never in place, for the
// program's own files. The failure text is the page's whole text
// ("file error: ...").
Status replace_file(const std::string& path, std::string_view bytes,
                    file_io::InPlace in_place = file_io::InPlace::Refused);

// UTF-8 text -> the file's bytes in a Unicode encoding (its byte-order mark
// first) with every line break (CR LF, lone CR, lone LF) in the style's form,
// handed
// to write in pieces of about piece_size bytes (each cut at a character's
// start) as they are made. This is what a save puts on disk in those
// encodings (a legacy one is converted whole first, see encode_text); it
// stops once write answers false.
inline constexpr std::size_t kWritePiece = 64 * 1024;
void write_encoded(std::string_view text, Encoding encoding, Eol eol, const file_io::PieceWriter& write,
                   std::size_t piece_size = kWritePiece);

// Only regular files are read (a folder, FIFO, device or socket is refused
// before any read), and never more than kSizeLimit + 1 bytes of them. With
// an encoding, the file is read in it rather than in the one detected.
Result<ReadResult> read_document(const std::string& path, std::optional<Encoding> as = std::nullopt);
// The same with the encoding's protocol id; an unknown id fails with the
// argument text.
Result<ReadResult> read_document_as(const std::string& path, std::string_view encoding);
// encoding and eol are the protocol's ids; wrong ids fail with the argument
// texts. With an expectation, the file found at path is compared with it
// first and again right before the new bytes replace it (or go into it).
// Answers the written file's identity, taken from the written file itself
// so that another program's change right after the write is not taken for
// ours.
Result<FileIdentity> write_document(const std::string& path, std::string_view content, std::string_view encoding,
                                    std::string_view eol, const std::optional<ExpectedFile>& expected = std::nullopt);
// Whether the file at path is what expected says (links followed); a
// failure is kChangedOnDisk.
Status check_expected(const std::string& path, const ExpectedFile& expected);
// The first screen of a large file, decoded, to show while the whole of it
// is read: the first kHeadBytes or so, cut after a line break, in the
// encoding those bytes are read in (line feeds only). Only a file of at
// least kHeadFrom bytes has one, and only in a Unicode form; a file
// read_document would refuse by its kind or size has none. Nothing about
// the file is settled by a head: read_document does that.
inline constexpr std::uint64_t kHeadFrom = 4 * 1048576;
inline constexpr std::size_t kHeadBytes = 64 * 1024;
struct HeadResult {
  std::string text;
  Encoding encoding;
  std::uint64_t size;  // of the whole file
};
std::optional<HeadResult> read_document_head(const std::string& path, std::optional<Encoding> as = std::nullopt);

// A missing file (or folder on the way) is not an error: exists is false.
Result<StatResult> stat_document(const std::string& path);

}  // namespace tolvane::documents
