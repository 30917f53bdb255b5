#pragma once
// Bytes <-> text: encodings, binary refusal, line-ending styles, and
// decoding a file's bytes as they arrive, chunk by chunk, so that a read
// never holds the whole file beside its text. The bytes may be split
// anywhere; the result is the same as decoding them in one piece.
//
// Bytes that are not UTF-8 (and carry no byte-order mark) are read in the
// legacy encoding a person would name (legacy_guess.hpp); such a text is
// exact when writing it back in that encoding gives the same bytes, and only
// an exact text may be saved over its file.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "documents/encodings.hpp"

namespace tolvane::documents {

enum class Eol { Lf, Crlf };

inline constexpr std::size_t kBinaryWindow = 8192;

// The failure texts of reading and writing text, as the page shows them.
namespace failure_text {
inline constexpr std::string_view kBinaryText = "file contains NUL bytes, refusing to open it as text";
inline constexpr std::string_view kDumpText =
    "this is a PostgreSQL custom-format dump, not plain SQL. Export it with pg_dump --format=plain and open that "
    "file";
inline constexpr std::string_view kNotText = "file is not valid UTF-8 or UTF-16 text";
// How a write that the encoding cannot hold starts; the page recognises it
// and offers UTF-8 instead.
inline constexpr std::string_view kUnencodableStart = "the text has characters that ";
}  // namespace failure_text

std::string_view eol_id(Eol e);
std::optional<Eol> parse_eol(std::string_view id);

struct Decoded {
  std::string text;  // UTF-8
  Encoding encoding;
  // Whether encoding the text again gives the bytes it came from. A text
  // that is not exact holds U+FFFD for what could not be read, or reads a
  // character two ways, and must not be written over its file.
  bool exact = true;
};

// Bytes of a whole file -> UTF-8 text and encoding, or the refusal text.
// Bytes in a legacy encoding are read as a person on a desktop in those
// languages would read them (legacy_guess.hpp); without them, in the
// desktop's own.
Result<Decoded> decode_document(std::string_view bytes);
Result<Decoded> decode_document(std::string_view bytes, std::span<const std::string> languages);
// Bytes of a whole file read in the encoding the user names. A byte-order
// mark the form expects is skipped; bytes the encoding does not define are
// shown as U+FFFD and make the text inexact. Refused only as a dump, or as
// binary when the form is not UTF-16.
Result<Decoded> decode_document_as(std::string_view bytes, Encoding encoding);

struct Breaks {
  Eol eol;     // the style a save writes
  bool mixed;  // CR LF beside lone LF, or any lone CR: a save changes some
};
Eol detect_eol(std::string_view text);
Breaks survey_breaks(std::string_view text);
std::string normalize_eol(std::string_view text);
void normalize_eol_in_place(std::string& text);
// Every line feed of a text with line feeds only -> CR LF.
std::string to_crlf(std::string_view text);
// UTF-8 text (already in its final line-ending form) -> file bytes. A
// legacy form must be able to hold the text (nothing is written otherwise).
std::string encode_document(std::string_view text, Encoding encoding);
// The same for any form, failing (with a text starting kUnencodableStart)
// when the encoding cannot hold a character of the text.
Result<std::string> encode_text(std::string_view text, Encoding encoding);

// Turns every line break of a text (CR LF, lone CR, lone LF) into the
// style's break, piece by piece: a CR LF pair cut between two pieces still
// counts once.
class BreakShaper {
 public:
  explicit BreakShaper(Eol eol) : break_(eol == Eol::Crlf ? "\r\n" : "\n") {}
  void shape(std::string_view in, std::string& out);

 private:
  std::string_view break_;
  bool after_cr_ = false;
};

class TextDecoder {
 public:
  // size_hint: the expected file size, used to reserve room for the text.
  explicit TextDecoder(std::size_t size_hint = 0);
  // languages: as for decode_document; the desktop's by default.
  TextDecoder(std::size_t size_hint, std::span<const std::string> languages);

  // The next bytes of the file. Bytes after a refusal are ignored.
  void feed(std::string_view bytes);
  // The end of the file: the text and its encoding, or the refusal text.
  Result<Decoded> finish();
  // Whether the text holds a carriage return (known once finished); a text
  // without one needs no line-ending work.
  bool saw_cr() const { return saw_cr_; }

 private:
  enum class State { Head, Body, Legacy, Refused };

  void start(std::string_view head);
  void body(std::string_view bytes);
  bool emit(std::string_view complete);
  std::size_t complete_prefix(std::string_view bytes) const;
  void refuse(std::string_view text);
  // Not UTF-8 after all: the bytes so far (the text, which held them as
  // they came) and the rest are kept whole for a legacy encoding.
  void to_legacy(std::string_view unread);

  std::size_t size_hint_;
  std::vector<std::string> languages_;
  State state_ = State::Head;
  Encoding encoding_ = Encoding::Utf8;
  std::string head_;   // bytes before the start of the file is classified
  std::string carry_;  // the start of a character cut by a chunk's end
  std::string text_;
  std::string refusal_;
  bool saw_cr_ = false;
};

}  // namespace tolvane::documents
