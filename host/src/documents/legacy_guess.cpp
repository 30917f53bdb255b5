#include "documents/legacy_guess.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "documents/legacy_codec.hpp"
#include "documents/text_oddity.hpp"

namespace tolvane::documents::legacy {
namespace {

using E = Encoding;

// What the guess weighs: enough of a large file to see what it is, cut
// where no encoding of ours can be inside a character.
constexpr std::size_t kSampleBytes = 64 * 1024;

// The encodings files still come in, tried for every file whatever the
// desktop; the rarer ones only when the detector or the desktop names them.
constexpr E kUsual[] = {E::Windows1252, E::Iso8859_15,  E::Windows1250, E::Iso8859_2,   E::Windows1251,
                        E::Koi8R,       E::Koi8U,       E::Ibm866,      E::Windows1253, E::Iso8859_7,
                        E::Windows1254, E::Windows1255, E::Windows1256, E::Windows1257, E::Windows874,
                        E::ShiftJis,    E::EucKr,       E::EucJp,       E::Gb18030,     E::Big5};

struct Family {
  std::string_view languages;  // space-separated ISO 639 codes
  std::initializer_list<E> encodings;
};

const Family kFamilies[] = {
    {"en de fr es pt it nl sv da nb nn no fi is ca gl eu ga af id ms sw fo lb oc br sq wa rm fy gd kw",
     {E::Windows1252, E::Iso8859_15, E::Iso8859_1}},
    {"cs sk pl hu sl hr bs", {E::Windows1250, E::Iso8859_2}},
    {"ro", {E::Windows1250, E::Iso8859_16, E::Iso8859_2}},
    {"ru", {E::Windows1251, E::Koi8R, E::Ibm866}},
    {"uk", {E::Windows1251, E::Koi8U, E::Ibm866}},
    {"be bg mk sr kk ky tg mn", {E::Windows1251, E::Koi8R}},
    {"el", {E::Windows1253, E::Iso8859_7}},
    {"tr az", {E::Windows1254, E::Iso8859_9}},
    {"he yi", {E::Windows1255, E::Iso8859_8}},
    {"ar fa ur", {E::Windows1256, E::Iso8859_6}},
    {"lt lv et", {E::Windows1257, E::Iso8859_13}},
    {"vi", {E::Windows1258}},
    {"th", {E::Windows874}},
    {"ja", {E::ShiftJis, E::EucJp}},
    {"ko", {E::EucKr}},
};

bool names(std::string_view list, std::string_view code) {
  while (!list.empty()) {
    const std::size_t space = list.find(' ');
    if (list.substr(0, space) == code) return true;
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return false;
}

// "zh_TW.UTF-8@x" -> {"zh", "TW"}.
std::pair<std::string_view, std::string_view> split_tag(std::string_view tag) {
  const std::size_t end = std::min(tag.find('.'), tag.find('@'));
  tag = tag.substr(0, end);
  const std::size_t cut = std::min(tag.find('_'), tag.find('-'));
  if (cut == std::string_view::npos) return {tag, {}};
  return {tag.substr(0, cut), tag.substr(cut + 1)};
}

void add(std::vector<E>& list, E e) {
  if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
}

std::mutex languages_lock;
std::vector<std::string>& languages_set() {
  static std::vector<std::string> tags;
  return tags;
}

std::optional<std::string> exact(std::string_view bytes, E e) {
  std::string text;
  if (!decode(bytes, e, text)) return std::nullopt;
  const auto back = encode(text, e);
  if (!back || *back != bytes) return std::nullopt;
  return text;
}

bool has_control(std::string_view utf8) {
  // U+0080..U+009F are C2 80..C2 9F in UTF-8.
  for (std::size_t at = utf8.find('\xC2'); at != std::string_view::npos; at = utf8.find('\xC2', at + 1))
    if (at + 1 < utf8.size() && (static_cast<unsigned char>(utf8[at + 1]) & 0xE0) == 0x80) return true;
  return false;
}

std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string_view sample(std::string_view bytes) {
  if (bytes.size() <= kSampleBytes) return bytes;
  const std::string_view head = bytes.substr(0, kSampleBytes);
  const std::size_t feed = head.rfind('\n');
  if (feed != std::string_view::npos && feed > kSampleBytes / 2) return head.substr(0, feed + 1);
  const std::size_t space = head.find_last_of(" \t\r");
  return space != std::string_view::npos ? head.substr(0, space + 1) : bytes;
}

}  // namespace

void set_desktop_languages(std::vector<std::string> tags) {
  std::lock_guard lock(languages_lock);
  languages_set() = std::move(tags);
}

std::vector<std::string> desktop_languages() {
  std::lock_guard lock(languages_lock);
  return languages_set();
}

std::vector<Encoding> encodings_for_languages(std::span<const std::string> tags) {
  std::vector<E> out;
  for (const std::string& tag : tags) {
    const auto [language, territory] = split_tag(tag);
    if (language == "zh") {
      const bool traditional = territory == "TW" || territory == "HK" || territory == "MO" || territory == "Hant";
      add(out, traditional ? E::Big5 : E::Gb18030);
      continue;
    }
    for (const Family& f : kFamilies)
      if (names(f.languages, language))
        for (E e : f.encodings) add(out, e);
  }
  return out;
}

std::span<const Encoding> usual_encodings() { return kUsual; }

bool single_byte(Encoding e) {
  switch (e) {
    case E::ShiftJis:
    case E::EucJp:
    case E::Gb18030:
    case E::Big5:
    case E::EucKr:
    case E::Johab: return false;
    default: return is_legacy(e);
  }
}

std::vector<Encoding> kindred_encodings(Encoding e) {
  std::vector<E> out;
  for (const Family& f : kFamilies)
    if (std::find(f.encodings.begin(), f.encodings.end(), e) != f.encodings.end())
      for (E kin : f.encodings) add(out, kin);
  for (E chinese : {E::Gb18030, E::Big5})
    if (e == chinese) add(out, e);
  return out;
}

namespace {

// The Windows code page that writes the same letters where an ISO form
// has its control codes; a file in either reads the same in both.
std::optional<E> windows_sibling(E e) {
  switch (e) {
    case E::Iso8859_1:
    case E::Iso8859_15: return E::Windows1252;
    case E::Iso8859_2: return E::Windows1250;
    case E::Iso8859_5: return E::Windows1251;
    case E::Iso8859_7: return E::Windows1253;
    case E::Iso8859_9: return E::Windows1254;
    case E::Iso8859_8: return E::Windows1255;
    case E::Iso8859_6: return E::Windows1256;
    case E::Iso8859_13: return E::Windows1257;
    default: return std::nullopt;
  }
}

// Enough letters beyond ASCII for the detector's statistics to say more
// than a look at the letters does.
constexpr std::size_t kLongText = 48;

// What a short text read in an East Asian encoding the desktop does not use
// starts with.
constexpr int kForeignForm = 2;

std::size_t high_bytes(std::string_view bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

struct Reading {
  E encoding;
  std::string text;
  int oddity;
  std::size_t rank;
};

// Of the readings that give the winner's very text, the label a person
// here would give it: the desktop's own encoding, else the Windows code page
// over its ISO sibling.
E label_for(const Reading& winner, const std::vector<Reading>& readings, const std::vector<E>& desktop) {
  E best = winner.encoding;
  auto place = [&](E e) {
    const auto at = std::find(desktop.begin(), desktop.end(), e);
    return static_cast<std::size_t>(at - desktop.begin());
  };
  for (const Reading& r : readings) {
    if (r.text != winner.text || place(r.encoding) >= place(best)) continue;
    best = r.encoding;
  }
  if (place(best) == desktop.size()) {
    const auto sibling = windows_sibling(best);
    if (sibling) {
      for (const Reading& r : readings)
        if (r.encoding == *sibling && r.text == winner.text) return *sibling;
    }
  }
  return best;
}

}  // namespace

Guess guess(std::string_view bytes, std::span<const std::string> languages) {
  const E detected = detect(bytes);
  const std::string_view part = sample(bytes);
  // The desktop's encodings; English's where it names none of ours.
  std::vector<E> desktop = encodings_for_languages(languages);
  add(desktop, E::Windows1252);
  // The order ties are settled in: the desktop's own, the Western code page
  // most files are in, then the rest; the detector's pick first in a long
  // text, where its statistics know more than the letters tell.
  std::vector<E> order;
  const bool long_text = high_bytes(part) >= kLongText;
  if (long_text) add(order, detected);
  for (E e : desktop) add(order, e);
  add(order, detected);
  for (E e : kUsual) add(order, e);

  std::vector<Reading> readable;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const E e = order[rank];
    auto text = exact(part, e);
    // Control codes in the 0x80-0x9F range are almost never meant.
    if (!text || has_control(*text)) continue;
    // A short text proves little: one in an East Asian form the desktop
    // does not write needs to read clearly better to win.
    const bool foreign = !single_byte(e) && std::find(desktop.begin(), desktop.end(), e) == desktop.end();
    const int odd = oddity(part, *text, e) + (foreign && !long_text ? kForeignForm : 0);
    readable.push_back({e, std::move(*text), odd, rank});
  }
  std::vector<const Reading*> ranked;
  for (const Reading& r : readable) ranked.push_back(&r);
  std::stable_sort(ranked.begin(), ranked.end(), [](const Reading* a, const Reading* b) {
    return a->oddity != b->oddity ? a->oddity < b->oddity : a->rank < b->rank;
  });
  // Nothing reads exactly, or only strangely: the detector's pick with what
  // it cannot read marked, Windows-1252 for the Western ISO forms (their
  // control codes are that code page's letters and signs).
  const E shown = detected == E::Iso8859_1 || detected == E::Iso8859_15 ? E::Windows1252 : detected;
  std::string lossy = decode_lossy(part, shown);
  const int marked = static_cast<int>(count_of(lossy, "\xEF\xBF\xBD"));
  const int lossy_cost = oddity(part, lossy, shown) + kUndefined * marked;
  for (const Reading* r : ranked) {
    if (marked > 0 && r->oddity > lossy_cost) break;
    const E e = label_for(*r, readable, desktop);
    if (part.size() == bytes.size()) {
      if (e == r->encoding) return {e, r->text, true};
      if (auto text = exact(bytes, e)) return {e, std::move(*text), true};
    } else if (auto text = exact(bytes, e); text && !has_control(*text)) {
      return {e, std::move(*text), true};
    }
  }
  if (part.size() != bytes.size()) lossy = decode_lossy(bytes, shown);
  return {shown, std::move(lossy), false};
}

}  // namespace tolvane::documents::legacy
