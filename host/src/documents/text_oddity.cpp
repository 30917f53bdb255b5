#include "documents/text_oddity.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "documents/legacy_guess.hpp"

namespace tolvane::documents::legacy {
namespace {

// What a wrong reading costs, per thing seen.
constexpr int kControl = 10;       // a C1 control code
constexpr int kMixedScript = 3;    // two scripts within one word
constexpr int kStrayScript = 4;    // a word in another script amid Latin text
constexpr int kCaseFlip = 2;       // a lower-case letter, then a capital, in one word
constexpr int kMisspelt = 2;       // a letter where its script never writes it
constexpr int kSignInWord = 2;     // a sign no text puts against a letter
constexpr int kForeignLetter = 4;  // a letter the text's language does not write
constexpr int kBareAccents = 1;    // a Latin word of accented letters only
constexpr int kGlued = 1;          // a letter beyond ASCII against a digit or a code sign
constexpr int kThaiOrder = 2;      // a Thai vowel or mark where none can stand
constexpr int kThaiObsolete = 3;   // a Thai letter no longer written
constexpr int kSpacedHan = 1;      // a space between two Chinese or Japanese characters
constexpr int kOrphanMark = 2;     // a vowel point or mark with no letter before it
constexpr int kWideInWord = 2;     // an East Asian character with Latin letters on both sides

enum class Script : std::uint8_t { None, Latin, Greek, Cyrillic, Other };
enum class Case : std::uint8_t { None, Upper, Lower };

struct Char {
  char32_t c;
  Script script;
  Case kase;
  bool letter() const { return script != Script::None; }
};

// Even code points capital, odd small (or the other way round, flip).
Case by_parity(char32_t c, bool flip = false) { return ((c % 2 == 0) != flip) ? Case::Upper : Case::Lower; }

Char classify(char32_t c) {
  if ((c >= 'A' && c <= 'Z')) return {c, Script::Latin, Case::Upper};
  if ((c >= 'a' && c <= 'z')) return {c, Script::Latin, Case::Lower};
  if (c < 0xC0) return {c, Script::None, Case::None};
  if (c <= 0xFF) {
    if (c == 0xD7 || c == 0xF7) return {c, Script::None, Case::None};
    return {c, Script::Latin, c <= 0xDE ? Case::Upper : Case::Lower};
  }
  if (c <= 0x17F) {
    if (c == 0x138 || c == 0x149 || c == 0x17F) return {c, Script::Latin, Case::Lower};
    const bool flip = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x178) return {c, Script::Latin, Case::Upper};
    return {c, Script::Latin, by_parity(c, flip)};
  }
  // The florin sign sits among the letters but is written as a sign.
  if (c == 0x192) return {c, Script::None, Case::None};
  if (c <= 0x24F) return {c, Script::Latin, by_parity(c)};
  if (c >= 0x386 && c <= 0x3CE && c != 0x387) {
    if (c <= 0x38F || (c >= 0x391 && c <= 0x3AB)) return {c, Script::Greek, Case::Upper};
    return {c, Script::Greek, Case::Lower};
  }
  if (c >= 0x400 && c <= 0x4FF) {
    if (c <= 0x42F) return {c, Script::Cyrillic, Case::Upper};
    if (c <= 0x45F) return {c, Script::Cyrillic, Case::Lower};
    if (c >= 0x482 && c <= 0x489) return {c, Script::None, Case::None};
    return {c, Script::Cyrillic, by_parity(c)};
  }
  if (c >= 0x1EA0 && c <= 0x1EF9) return {c, Script::Latin, by_parity(c)};
  // Scripts without case: Hebrew, Arabic, Thai and the East Asian ones.
  if ((c >= 0x5B0 && c <= 0x5F2) || (c >= 0x620 && c <= 0x64A) || (c >= 0x64B && c <= 0x6D3 && c != 0x6D4) ||
      (c >= 0xE01 && c <= 0xE3A) || (c >= 0xE40 && c <= 0xE4E) || (c >= 0x3040 && c <= 0x30FF) ||
      (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3))
    return {c, Script::Other, Case::None};
  return {c, Script::None, Case::None};
}

char32_t lower(const Char& ch) {
  const char32_t c = ch.c;
  if (ch.kase != Case::Upper) return c;
  if (c < 0x80) return c + 0x20;
  if (c <= 0xDE) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c <= 0x24F || (c >= 0x1EA0 && c <= 0x1EF9)) return c + 1;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x391 && c <= 0x3AB) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c + 1;
}

// Signs that do stand against words: quotes and apostrophes, dashes,
// currency, degrees and powers, marks of trade, inverted marks, the soft
// hyphen and the no-break space.
bool word_friendly(char32_t c) {
  static constexpr std::u32string_view kFriendly = U"\u00A0¡¢£¥©ª«\u00AD®°²³µº»¿–—‘’‚“”„…‹›€™№";
  return kFriendly.find(c) != std::u32string_view::npos;
}

// The letters beyond a-z that a language writes, small ones only.
constexpr std::u32string_view kAlphabets[] = {
    U"äöüß",                                  // German
    U"àâæçéèêëîïôœùûüÿ",                      // French
    U"áéíñóúü",                               // Spanish
    U"áâãàçéêíóôõúü",                         // Portuguese
    U"àèéìíîòóùú",                            // Italian
    U"áéíóúàèëïöüĳ",                          // Dutch
    U"åäöéü",                                 // Swedish, Finnish
    U"æøåéó",                                 // Danish, Norwegian
    U"áéíóúýþæöð",                            // Icelandic
    U"àçèéíïòóúü·",                           // Catalan
    U"áčďéěíňóřšťúůýž",                       // Czech
    U"áäčďéíĺľňóôŕšťúýž",                     // Slovak
    U"ąćęłńóśźż",                             // Polish
    U"áéíóöőúüű",                             // Hungarian
    U"čćđšž",                                 // Slovene, Croatian, Bosnian
    U"ăâîșşțţ",                               // Romanian
    U"ëç",                                    // Albanian
    U"çğıöşüâîû",                             // Turkish
    U"ąčęėįšųūž",                             // Lithuanian
    U"āčēģīķļņšūž",                           // Latvian
    U"äöõüšž",                                // Estonian
    U"абвгдежзийклмнопрстуфхцчшщъыьэюяё",     // Russian
    U"абвгдежзийклмнопрстуфхцчшщьюяєіїґ'",    // Ukrainian
    U"абвгдежзйклмнопрстуфхцчшыьэюяёіў",      // Belarusian
    U"абвгдежзийклмнопрстуфхцчшщъьюя",        // Bulgarian
    U"абвгдежзиклмнопрстуфхцчшђјљњћџ",        // Serbian
    U"абвгдежзиклмнопрстуфхцчшѓѕјљњќџ",       // Macedonian
    U"αβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊϋΐΰ",  // Greek
};

// How many of the letters (small, beyond a-z) the best-fitting language lacks.
int foreign_letters(const std::vector<char32_t>& letters) {
  if (letters.empty()) return 0;
  int best = static_cast<int>(letters.size());
  for (std::u32string_view alphabet : kAlphabets) {
    int missing = 0;
    for (char32_t c : letters) missing += alphabet.find(c) == std::u32string_view::npos;
    best = std::min(best, missing);
  }
  return best;
}

std::vector<char32_t> code_points(std::string_view utf8) {
  std::vector<char32_t> out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

// Of the signs that stand against words, those that also stand inside one:
// apostrophes, dashes, the no-break space and the soft hyphen.
bool joins_words(char32_t c) {
  return c == 0x2019 || c == 0x2018 || c == 0x2013 || c == 0x2014 || c == 0xA0 || c == 0xAD;
}

// Hebrew points and Arabic vowel marks, written over or under the letter before them.
bool point(char32_t c) { return (c >= 0x5B0 && c <= 0x5C7) || (c >= 0x64B && c <= 0x652) || c == 0x670; }

bool digit(char32_t c) { return c >= '0' && c <= '9'; }

// ASCII signs that code uses and prose does not put against a word.
bool code_sign(char32_t c) {
  return c < 0x80 && std::u32string_view(U"{}[]|\\^~@#$%&*+=<>_`").find(c) != std::u32string_view::npos;
}

// Thai is written without spaces, so any bytes read as Thai make letters;
// what gives a wrong reading away is the order: a vowel written before its
// consonant must have one after it, and the marks above and below must
// follow a consonant.
int thai_oddity(const std::vector<char32_t>& cps) {
  auto consonant = [](char32_t c) { return c >= 0xE01 && c <= 0xE2E; };
  auto mark = [](char32_t c) { return c == 0xE31 || (c >= 0xE34 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4E); };
  int odd = 0;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c < 0xE01 || c > 0xE5B) continue;
    if (c == 0xE03 || c == 0xE05) odd += kThaiObsolete;
    if (c >= 0xE40 && c <= 0xE44 && !(i + 1 < cps.size() && consonant(cps[i + 1]))) odd += kThaiOrder;
    if (mark(c) && !(i > 0 && (consonant(cps[i - 1]) || mark(cps[i - 1]) || cps[i - 1] == 0xE30))) odd += kThaiOrder;
  }
  return odd;
}

// The oddities of a text read as letters and signs.
int text_oddity(std::string_view utf8) {
  const std::vector<char32_t> cps = code_points(utf8);
  std::vector<Char> chars;
  chars.reserve(cps.size());
  for (char32_t c : cps) chars.push_back(classify(c));
  int odd = 0;
  std::vector<char32_t> letters;
  std::size_t word_start = 0;
  bool word_has_ascii = false;
  std::size_t latin = 0, other = 0;
  int other_words = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Char& ch = chars[i];
    if (ch.c >= 0x80 && ch.c <= 0x9F) odd += kControl;
    const bool letter_before = i > 0 && chars[i - 1].letter();
    const bool letter_after = i + 1 < chars.size() && chars[i + 1].letter();
    if (!ch.letter()) {
      // The middle dot stands between two l's in Catalan, nowhere else.
      const bool catalan = ch.c == 0xB7 && i > 0 && i + 1 < chars.size() && (chars[i - 1].c | 0x20) == 'l' &&
                           (chars[i + 1].c | 0x20) == 'l';
      const bool against =
          word_friendly(ch.c) ? letter_before && letter_after && !joins_words(ch.c) : letter_before || letter_after;
      if (ch.c >= 0xA0 && !catalan && against) odd += kSignInWord;
      continue;
    }
    if (point(ch.c) && !letter_before) odd += kOrphanMark;
    if (ch.c >= 0x80 && ch.script != Script::Other) {
      const auto glued = [](char32_t c) { return digit(c) || code_sign(c); };
      if ((i > 0 && glued(chars[i - 1].c)) || (i + 1 < chars.size() && glued(chars[i + 1].c))) odd += kGlued;
    }
    if (ch.c >= 0x80 && ch.script != Script::Other) {
      const char32_t small = lower(ch);
      if (std::find(letters.begin(), letters.end(), small) == letters.end()) letters.push_back(small);
    }
    ch.script == Script::Latin ? ++latin : ++other;
    const bool starts = i == 0 || !chars[i - 1].letter();
    if (starts && ch.script != Script::Latin) ++other_words;
    // Russian, Ukrainian and Belarusian never start a word with the soft or
    // hard sign or \u044b, nor put a sign after a vowel.
    if (ch.script == Script::Cyrillic) {
      const char32_t small = lower(ch);
      const bool sign = small == 0x44C || small == 0x44A;
      const bool vowel_before =
          !starts && std::u32string_view(U"аеёиоуыэюяєії").find(lower(chars[i - 1])) != std::u32string_view::npos;
      if ((starts && (sign || small == 0x44B)) || (sign && vowel_before)) odd += kMisspelt;
    }
    if (starts) {
      word_start = i;
      word_has_ascii = false;
    } else {
      const Char& before = chars[i - 1];
      // Greek writes an accented capital only at a word's start.
      if (ch.script == Script::Greek && ch.kase == Case::Upper && (ch.c == 0x386 || (ch.c >= 0x388 && ch.c <= 0x38F)))
        odd += kMisspelt;
      if (before.script != ch.script) odd += kMixedScript;
      if (before.kase == Case::Lower && ch.kase == Case::Upper && (before.c >= 0x80 || ch.c >= 0x80)) odd += kCaseFlip;
    }
    if (ch.c < 0x80) word_has_ascii = true;
    const bool ends = !letter_after;
    if (ends && ch.script == Script::Latin && !word_has_ascii && i > word_start) odd += kBareAccents;
  }
  // A letter or two of another script in Latin text: what a stray byte read
  // in the wrong code page gives.
  if (other_words > 0 && latin >= 4 * other) odd += kStrayScript * other_words;
  return odd + kForeignLetter * foreign_letters(letters) + thai_oddity(cps);
}

// The East Asian forms, by where each character lies in its code page: the
// common rows cost nothing, the rarer ones a little, the extensions and
// private rows more.
struct Rows {
  int common = 0, uncommon = 1, rare = 3;
};

int cjk_oddity(std::string_view bytes, Encoding e) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  int odd = 0;
  const Rows r;
  // Korean puts spaces between its words; Chinese and Japanese do not.
  const bool spaced = e != Encoding::EucKr && e != Encoding::Johab;
  bool after_wide = false;
  for (std::size_t i = 0; i < n;) {
    const unsigned b = p[i];
    if (b < 0x80) {
      if (spaced && after_wide && b == ' ' && i + 1 < n && p[i + 1] >= 0x80) odd += kSpacedHan;
      if (b != ' ') after_wide = false;
      ++i;
      continue;
    }
    after_wide = true;
    const unsigned t = i + 1 < n ? p[i + 1] : 0;
    const unsigned code = b << 8 | t;
    std::size_t len = 2;
    int cost = r.rare;
    switch (e) {
      case Encoding::ShiftJis:
        if (b >= 0xA1 && b <= 0xDF) {
          len = 1;
          cost = r.uncommon;  // half-width katakana
        } else if ((code >= 0x8140 && code <= 0x81FC) || (code >= 0x824F && code <= 0x82F1) ||
                   (code >= 0x8340 && code <= 0x8396) || (code >= 0x889F && code <= 0x9872)) {
          cost = r.common;
        } else if ((code >= 0x989F && code <= 0xEAA4) || (code >= 0x839F && code <= 0x84BE)) {
          cost = r.uncommon;
        }
        break;
      case Encoding::EucJp:
        if (b == 0x8E) {
          cost = r.uncommon;
        } else if (b == 0x8F) {
          len = 3;
        } else if (b <= 0xA5 || (b >= 0xB0 && b <= 0xCF)) {
          cost = r.common;
        } else if ((b >= 0xA6 && b <= 0xA8) || (b >= 0xD0 && b <= 0xF4)) {
          cost = r.uncommon;
        }
        break;
      case Encoding::Gb18030:
        if (t >= 0x30 && t <= 0x39) {
          len = 4;
        } else if (t >= 0xA1 && ((b >= 0xA1 && b <= 0xA3) || (code >= 0xB0A1 && code <= 0xD7F9))) {
          cost = r.common;
        } else if (t >= 0xA1 && ((b >= 0xA4 && b <= 0xA9) || (b >= 0xD8 && b <= 0xF7))) {
          cost = r.uncommon;
        } else {
          cost = 2;
        }
        break;
      case Encoding::Big5:
        if ((code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E)) cost = r.common;
        else if (code >= 0xC940 && code <= 0xF9D5) cost = r.uncommon;
        break;
      case Encoding::EucKr:
        if (t >= 0xA1 && (b == 0xA1 || b == 0xA3 || (b >= 0xB0 && b <= 0xC8))) cost = r.common;
        else if (t >= 0xA1 && b >= 0xA2 && b <= 0xFD) cost = r.uncommon;
        else cost = 2;
        break;
      default: cost = r.uncommon; break;
    }
    // "a\uC720b": what a stray byte pair inside a Latin word reads as.
    const auto latin = [](unsigned c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    if (i > 0 && latin(p[i - 1]) && i + len < n && latin(p[i + len])) cost += kWideInWord;
    odd += cost;
    i += len;
  }
  return odd;
}

}  // namespace

int oddity(std::string_view bytes, std::string_view utf8, Encoding e) {
  return single_byte(e) ? text_oddity(utf8) : cjk_oddity(bytes, e);
}

}  // namespace tolvane::documents::legacy
