#pragma once
// The byte-level pieces behind decode_document and encode_document: strict
// UTF-8 validation and the UTF-8 <-> UTF-16 conversions. None of them ever
// substitutes a replacement character except lossy_utf8, which exists only for
// building names.
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::documents::utf {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence).
bool valid_utf8(std::string_view bytes);
// The same check without vector instructions; kept for cross-checking.
bool valid_utf8_scalar(std::string_view bytes);

// UTF-16 code units (two bytes each, in the given byte order) -> UTF-8,
// appended to out. False on an odd byte count or an unpaired surrogate; out
// then holds an unspecified prefix.
bool utf16_to_utf8(std::string_view bytes, bool big_endian, std::string& out);

// Well-formed UTF-8 -> UTF-16 code units in the given byte order, appended to
// out. An ill-formed sequence is written as U+FFFD so that the output is
// always valid UTF-16.
void utf8_to_utf16(std::string_view text, bool big_endian, std::string& out);

// The bytes with every ill-formed sequence replaced by U+FFFD (one per
// maximal ill-formed subpart).
std::string lossy_utf8(std::string_view bytes);

}  // namespace tolvane::documents::utf
