#pragma once
// The encodings before Unicode: which one a file's bytes are most likely in
// (the uchardet detector), and the conversions both ways (the system's
// iconv). Nothing here guesses silently on the way out: a character the
// encoding cannot hold fails the encoding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "documents/encodings.hpp"

namespace tolvane::documents::legacy {

// The legacy encoding the detector finds most likely for bytes that are not
// UTF-8; Windows-1252 when it names none of ours.
Encoding detect(std::string_view bytes);

// Bytes in encoding e (any form, UTF ones without their mark) -> UTF-8,
// appended to out. Strict: false at the first byte sequence the encoding
// does not define (out then holds an unspecified prefix).
bool decode(std::string_view bytes, Encoding e, std::string& out);
// The same, with every sequence the encoding does not define shown as
// U+FFFD; for showing a file that cannot be written back as it is.
std::string decode_lossy(std::string_view bytes, Encoding e);

// UTF-8 text -> bytes in encoding e (without a mark). Nothing when a
// character cannot be held; *bad_at is then the character's offset.
std::optional<std::string> encode(std::string_view text, Encoding e, std::size_t* bad_at = nullptr);

}  // namespace tolvane::documents::legacy
