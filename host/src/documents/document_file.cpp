// The document commands' file side: reading whole files, replacing them
// through a temporary sibling, and taking their status.
#include "documents/document_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "common/unique_fd.hpp"
#include "documents/document_text.hpp"
#include "documents/file_io.hpp"
#include "documents/utf_codec.hpp"

namespace tolvane::documents {

namespace {

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Only regular files are read: a FIFO or a device would block the window or
// never end.
std::optional<Failure> refuse_kind(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return file_io::io_failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return file_io::io_failure(file_io::kNotRegular);
  return std::nullopt;
}

// The legacy ids are accepted too; the text names the UTF forms only, as
// the page and older callers have always read it.
Failure unsupported_encoding(std::string_view id) {
  return fail("unsupported encoding: unknown variant `" + std::string(id) +
              "`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`");
}

// Where a head of bytes may be cut after its last line feed so that no
// character is split: in UTF-16 the feed is a whole unit at an even offset
// (the mark fills the first one); 0 when the bytes hold no line feed.
std::size_t cut_after_last_feed(std::string_view bytes) {
  const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  for (std::size_t at = bytes.rfind('\n'); at != std::string_view::npos && at > 0; at = bytes.rfind('\n', at - 1)) {
    if (le && at % 2 == 0 && at + 1 < bytes.size() && bytes[at + 1] == '\0') return at + 2;
    if (be && at % 2 == 1 && bytes[at - 1] == '\0') return at + 1;
    if (!le && !be) return at + 1;
  }
  return 0;
}

}  // namespace

std::int64_t mtime_ms(const struct timespec& ts) {
  if (ts.tv_nsec < 0 || ts.tv_nsec >= 1000000000) return 0;
  // Whole nanoseconds first, then milliseconds truncated toward zero, so that
  // times before the epoch round toward it as later ones do.
  const __int128 ns = static_cast<__int128>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  const __int128 ms = ns / 1000000;
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  if (ms < lo) return lo;
  if (ms > hi) return hi;
  return static_cast<std::int64_t>(ms);
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), mtime_ms(st.st_mtim)};
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  const auto d = [](std::uint64_t v) { return static_cast<double>(v); };
  return d(a.dev) == d(b.dev) && d(a.ino) == d(b.ino) && d(a.size) == d(b.size) &&
         static_cast<double>(a.mtime_ms) == static_cast<double>(b.mtime_ms);
}

Status check_expected(const std::string& path, const ExpectedFile& expected) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // A folder on the way that is no longer one: no file can be there, and
  // the write fails with that reason rather than with this check's.
  if (!exists && errno == ENOTDIR) return Done{};
  if (!exists && errno != ENOENT) return file_io::io_failure(errno);
  const bool matches = expected.absent ? !exists : exists && same_identity(identity_of(st), expected.identity);
  if (!matches) return fail(std::string(kChangedOnDisk));
  return Done{};
}

void write_encoded(std::string_view text, Encoding encoding, Eol eol, const file_io::PieceWriter& write,
                   std::size_t piece_size) {
  const bool as_is = eol == Eol::Lf && text.find('\r') == std::string_view::npos;
  const bool utf16 = is_utf16(encoding);
  const std::string_view mark = byte_order_mark(encoding);
  if (!mark.empty() && !write(mark)) return;
  // The common case (UTF-8 with line feeds only) is written as it stands.
  if (as_is && !utf16) {
    write(text);
    return;
  }
  BreakShaper shaper(eol);
  std::string shaped, encoded;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = std::min(pos + std::max<std::size_t>(piece_size, 4), text.size());
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string_view piece = text.substr(pos, end - pos);
    pos = end;
    if (!as_is) {
      shaped.clear();
      shaper.shape(piece, shaped);
      piece = shaped;
    }
    if (utf16) {
      encoded.clear();
      utf::utf8_to_utf16(piece, encoding == Encoding::Utf16Be, encoded);
      piece = encoded;
    }
    if (!write(piece)) return;
  }
}

Status replace_file(const std::string& path, std::string_view bytes, file_io::InPlace in_place) {
  return file_io::replace_file_streamed(
      path, [&](const file_io::PieceWriter& write) { write(bytes); }, in_place);
}

Result<ReadResult> read_document(const std::string& path, std::optional<Encoding> as) {
  if (has_nul(path)) return file_io::io_failure(EINVAL);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return file_io::io_failure(errno);
  if (auto refused = refuse_kind(st)) return *refused;
  if (static_cast<std::uint64_t>(st.st_size) > kSizeLimit) return fail(std::string(file_io::kTooLarge));

  // O_NONBLOCK: should the path have become a FIFO since the check, opening
  // it still returns at once, and the check below refuses it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return file_io::io_failure(errno);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return file_io::io_failure(errno);
  if (auto refused = refuse_kind(opened)) return *refused;

  const std::size_t hint = static_cast<std::size_t>(std::min<std::uint64_t>(opened.st_size, kSizeLimit));
  TextDecoder decoder(hint);
  // An encoding the user names reads the whole file in it instead.
  std::string bytes;
  if (as) bytes.reserve(hint);
  // A refusal found early does not end the read: a read failure or growth
  // past the limit later in the file is reported first.
  auto size = file_io::read_chunks(fd.get(), kSizeLimit, [&](std::string_view piece) {
    if (as) bytes.append(piece);
    else decoder.feed(piece);
  });
  if (!size) return fail(size.error());

  auto decoded = as ? decode_document_as(bytes, *as) : decoder.finish();
  if (!decoded) return fail(decoded.error());
  bytes = std::string();
  Breaks breaks{Eol::Lf, false};
  if (as ? decoded->text.find('\r') != std::string::npos : decoder.saw_cr()) {
    breaks = survey_breaks(decoded->text);
    normalize_eol_in_place(decoded->text);
  }
  const bool writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  // The identity of what was read: the opened file as it stands now that
  // its bytes are in.
  struct stat after {};
  if (::fstat(fd.get(), &after) != 0) after = opened;
  fd.close();
  ReadResult out{std::move(decoded->text),
                 decoded->encoding,
                 breaks.eol,
                 *size,
                 mtime_ms(after.st_mtim),
                 static_cast<std::uint64_t>(after.st_dev),
                 static_cast<std::uint64_t>(after.st_ino),
                 writable,
                 decoded->exact,
                 breaks.mixed};
  return out;
}

std::optional<HeadResult> read_document_head(const std::string& path, std::optional<Encoding> as) {
  if (has_nul(path) || (as && is_legacy(*as))) return std::nullopt;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || refuse_kind(st)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kHeadFrom || size > kSizeLimit) return std::nullopt;
  std::string bytes(kHeadBytes, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(cut_after_last_feed(std::string_view(bytes).substr(0, have)));
  if (bytes.empty()) return std::nullopt;
  auto decoded = as ? decode_document_as(bytes, *as) : decode_document(bytes);
  // A head in a legacy encoding says little about the whole: its detection
  // needs all of the bytes.
  if (!decoded || !decoded->exact || is_legacy(decoded->encoding)) return std::nullopt;
  if (decoded->text.find('\r') != std::string::npos) normalize_eol_in_place(decoded->text);
  return HeadResult{std::move(decoded->text), decoded->encoding, size};
}

Result<ReadResult> read_document_as(const std::string& path, std::string_view encoding) {
  const auto enc = parse_encoding(encoding);
  if (!enc) return unsupported_encoding(encoding);
  return read_document(path, enc);
}

Result<FileIdentity> write_document(const std::string& path, std::string_view content, std::string_view encoding,
                                    std::string_view eol, const std::optional<ExpectedFile>& expected) {
  const auto enc = parse_encoding(encoding);
  if (!enc) return unsupported_encoding(encoding);
  const auto style = parse_eol(eol);
  if (!style)
    return fail("unsupported line ending: unknown variant `" + std::string(eol) + "`, expected `lf` or `crlf`");
  if (content.size() > kSizeLimit) return fail(std::string(file_io::kTooLarge));
  // Text from the page is always UTF-8; anything else would be written as a
  // file that no later read accepts.
  if (!utf::valid_utf8(content)) return fail(std::string(failure_text::kNotText));

  // A legacy encoding is converted whole before the file is touched, so
  // that a character it cannot hold fails the save and leaves the file be.
  std::string legacy_bytes;
  if (is_legacy(*enc)) {
    std::string shaped;
    BreakShaper(*style).shape(content, shaped);
    auto bytes = encode_text(shaped, *enc);
    if (!bytes) return fail(bytes.error());
    legacy_bytes = std::move(*bytes);
  }

  // Checked before anything is made too: a file that became a folder
  // meanwhile is a change on disk first, not a failure to write.
  file_io::Commit commit;
  if (expected) {
    if (Status ok = check_expected(path, *expected); !ok) return fail(ok.error());
    commit = [&] { return check_expected(path, *expected); };
  }
  struct stat st {};
  const Status written = file_io::replace_file_streamed(
      path,
      [&](const file_io::PieceWriter& write) {
        // A legacy form was converted whole above; the others as they go.
        if (is_legacy(*enc)) {
          write(legacy_bytes);
          return;
        }
        write_encoded(content, *enc, *style, write);
      },
      file_io::InPlace::Allowed, commit, &st);
  if (!written) return fail(written.error());
  return identity_of(st);
}

Result<StatResult> stat_document(const std::string& path) {
  if (has_nul(path)) return file_io::io_failure(EINVAL);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return StatResult{false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    return file_io::io_failure(errno);
  }
  return StatResult{true, mtime_ms(st.st_mtim), static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace tolvane::documents
