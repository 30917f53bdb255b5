#pragma once
// Which legacy encoding a person would read bytes in: of the encodings that
// read them exactly, the one whose text looks least strange (text_oddity),
// and among equals the one the desktop's language writes its files in
// (Windows-1252 on an English desktop), then the detector's pick.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/encodings.hpp"

namespace tolvane::documents::legacy {

// The desktop's languages, most wanted first, as the system names them
// ("cs_CZ.UTF-8", "zh_TW", "ja", "C"). Set once at start-up, before any
// file is read; until then, and for tags naming no language, English.
void set_desktop_languages(std::vector<std::string> tags);
std::vector<std::string> desktop_languages();

// The legacy encodings files are written in by people of those languages,
// most usual first (Windows-1252, ISO-8859-15 and ISO-8859-1 for English and
// the other Western European languages; Shift_JIS then EUC-JP for Japanese).
std::vector<Encoding> encodings_for_languages(std::span<const std::string> tags);

// The encodings written by the same peoples as e (for ISO-8859-1: Windows-1252,
// ISO-8859-15, ISO-8859-1), most usual first; e itself among them.
std::vector<Encoding> kindred_encodings(Encoding e);

// The encodings files still come in, which every guess weighs, most usual first.
std::span<const Encoding> usual_encodings();
// One byte per character (none of the East Asian forms).
bool single_byte(Encoding e);

struct Guess {
  Encoding encoding;
  std::string text;  // UTF-8
  bool exact;        // the text encodes back to the bytes
};

// Bytes that are not UTF-8, read under those desktop languages.
Guess guess(std::string_view bytes, std::span<const std::string> languages);

}  // namespace tolvane::documents::legacy
