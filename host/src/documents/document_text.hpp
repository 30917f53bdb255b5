#pragma once
// Bytes <-> text: encodings and byte-order marks, binary refusal, line-ending
// styles, and decoding a file's bytes as they arrive, chunk by chunk, so that
// a read never holds the whole file beside its text. The bytes may be split
// anywhere; the result is the same as decoding them in one piece.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::documents {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };
enum class Eol { Lf, Crlf };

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

// Bytes of a whole file -> UTF-8 text and encoding, or the refusal text.
Result<Decoded> decode_document(std::string_view bytes);
Eol detect_eol(std::string_view text);
std::string normalize_eol(std::string_view text);
void normalize_eol_in_place(std::string& text);
// Every line feed of a text with line feeds only -> CR LF.
std::string to_crlf(std::string_view text);
// UTF-8 text (already in its final line-ending form) -> file bytes.
std::string encode_document(std::string_view text, Encoding encoding);

class TextDecoder {
 public:
  // size_hint: the expected file size, used to reserve room for the text.
  explicit TextDecoder(std::size_t size_hint = 0);

  // The next bytes of the file. Bytes after a refusal are ignored.
  void feed(std::string_view bytes);
  // The end of the file: the text and its encoding, or the refusal text.
  Result<Decoded> finish();
  // Whether the text holds a carriage return (known once finished); a text
  // without one needs no line-ending work.
  bool saw_cr() const { return saw_cr_; }

 private:
  enum class State { Head, Body, Refused };

  void start(std::string_view head);
  void body(std::string_view bytes);
  bool emit(std::string_view complete);
  std::size_t complete_prefix(std::string_view bytes) const;
  void refuse(std::string_view text);

  std::size_t size_hint_;
  State state_ = State::Head;
  Encoding encoding_ = Encoding::Utf8;
  std::string head_;   // bytes before the start of the file is classified
  std::string carry_;  // the start of a character cut by a chunk's end
  std::string text_;
  std::string refusal_;
  bool saw_cr_ = false;
};

}  // namespace tolvane::documents
