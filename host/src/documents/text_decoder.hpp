#pragma once
// Decoding a file's bytes as they arrive, chunk by chunk, so that a read
// never holds the whole file beside its text. The bytes may be split
// anywhere; the result is the same as decoding them in one piece.
#include <cstddef>
#include <string>
#include <string_view>

#include "documents/document_file.hpp"

namespace tolvane::documents {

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
