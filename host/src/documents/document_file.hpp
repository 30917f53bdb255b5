#pragma once
// Reading, writing and watching text documents: encodings, byte-order marks,
// line endings, binary detection and atomic replacement. No GTK here.
#include <sys/stat.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::documents {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };
enum class Eol { Lf, Crlf };

inline constexpr std::uint64_t kSizeLimit = 104857600;  // 100 MB
inline constexpr std::size_t kBinaryWindow = 8192;

std::string_view encoding_id(Encoding e);
std::string_view eol_id(Eol e);
// The protocol's ids back to values; exact matches only (case matters).
std::optional<Encoding> parse_encoding(std::string_view id);
std::optional<Eol> parse_eol(std::string_view id);

struct Decoded {
  std::string text;  // UTF-8
  Encoding encoding;
};

struct ReadResult {
  std::string content;  // UTF-8, line feeds only
  Encoding encoding;
  Eol eol;
  std::uint64_t size;
  std::int64_t mtime_ms;
  // False when the user may not write the file (its mode, a read-only
  // mount): a save would be refused, so the page can say so at once.
  bool writable;
};

struct StatResult {
  bool exists;
  std::optional<std::int64_t> mtime_ms;
  std::optional<std::uint64_t> size;
};

// Bytes of a whole file -> UTF-8 text and encoding, or the refusal text.
Result<Decoded> decode_document(std::string_view bytes);
Eol detect_eol(std::string_view text);
std::string normalize_eol(std::string_view text);
void normalize_eol_in_place(std::string& text);
// Every line feed of a text with line feeds only -> CR LF.
std::string to_crlf(std::string_view text);
// UTF-8 text (already in its final line-ending form) -> file bytes.
std::string encode_document(std::string_view text, Encoding encoding);
// Milliseconds since the epoch, truncated toward zero and clamped to 64
// bits; 0 for a sub-second part out of range.
std::int64_t mtime_ms(const struct timespec& ts);
// Replaces the file at path through a temporary sibling and a rename; a file
// its user may not write is refused. The failure text is the page's whole
// text ("file error: ...").
Status replace_file(const std::string& path, std::string_view bytes);

// Only regular files are read (a folder, FIFO, device or socket is refused
// before any read), and never more than kSizeLimit + 1 bytes of them.
Result<ReadResult> read_document(const std::string& path);
// encoding and eol are the protocol's ids; wrong ids fail with the argument
// texts. Answers the written file's modification time. Unlike replace_file,
// a writable document in a folder that refuses the temporary sibling is
// written in place: the user may write it, so the save must not fail.
Result<std::int64_t> write_document(const std::string& path, std::string_view content, std::string_view encoding,
                                    std::string_view eol);
// A missing file (or folder on the way) is not an error: exists is false.
Result<StatResult> stat_document(const std::string& path);

}  // namespace tolvane::documents
