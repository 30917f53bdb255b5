#pragma once
// How strange a text read in some encoding would look to a person: the
// things a wrong reading leaves and real writing almost never has. Control
// codes in the 0x80-0x9F range, signs glued inside words, a lower-case letter
// followed by a capital, letters of two scripts in one word, and letters that
// no one language writes together (ø beside š). For the East Asian encodings
// the characters themselves: the common ones, or the rare ones a mistaken
// reading of other bytes lands on. Lower is more likely what was written.
#include <string_view>

#include "documents/encodings.hpp"

namespace tolvane::documents::legacy {

// text: bytes read in encoding e (the bytes as they are, before reading).
// utf8: what they read as. Both whole; the caller cuts a long file down.
int oddity(std::string_view bytes, std::string_view utf8, Encoding e);
// What a character an encoding does not define (shown as U+FFFD) costs: a
// reading that gives one is not the file's, but a stray byte in a file that
// otherwise reads well is likelier than a reading that looks wrong.
inline constexpr int kUndefined = 3;

}  // namespace tolvane::documents::legacy
