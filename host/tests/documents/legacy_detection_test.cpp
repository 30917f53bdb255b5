// Which encoding a file without a mark is read in, judged as a person would
// judge it: every text of the corpus, at three lengths, in each encoding such
// files come in, read under several desktop languages. A text must read
// right (the same characters, under a label of its own family) on a desktop
// in its language; paragraphs and pages on every desktop. One-line texts on
// other desktops are counted and shown, not required: a few bytes can be
// read sensibly in more than one way.
#include <iconv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "documents/document_text.hpp"
#include "documents/legacy_guess.hpp"

#include "legacy_corpus.hpp"

using namespace tolvane::documents;

namespace {

// UTF-8 -> bytes in the named encoding, strictly; nothing when it cannot hold the text.
std::optional<std::string> iconv_encode(const std::string& text, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t il = text.size(), ol = out.size();
  char* op = out.data();
  const std::size_t r = iconv(cd, &in, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - ol);
  return out;
}

// iconv's names -> ours; the wider code pages our converters use read these
// texts' bytes the same.
Encoding ours(const std::string& name) {
  static const std::map<std::string, Encoding> names{
      {"CP1252", Encoding::Windows1252},     {"ISO-8859-1", Encoding::Iso8859_1},
      {"ISO-8859-15", Encoding::Iso8859_15}, {"CP1250", Encoding::Windows1250},
      {"ISO-8859-2", Encoding::Iso8859_2},   {"CP1254", Encoding::Windows1254},
      {"ISO-8859-9", Encoding::Iso8859_9},   {"CP1251", Encoding::Windows1251},
      {"KOI8-R", Encoding::Koi8R},           {"KOI8-U", Encoding::Koi8U},
      {"CP866", Encoding::Ibm866},           {"CP1253", Encoding::Windows1253},
      {"ISO-8859-7", Encoding::Iso8859_7},   {"CP1255", Encoding::Windows1255},
      {"ISO-8859-8", Encoding::Iso8859_8},   {"CP1256", Encoding::Windows1256},
      {"CP1257", Encoding::Windows1257},     {"CP874", Encoding::Windows874},
      {"CP932", Encoding::ShiftJis},         {"EUC-JP", Encoding::EucJp},
      {"GB18030", Encoding::Gb18030},        {"BIG5", Encoding::Big5},
      {"EUC-KR", Encoding::EucKr},           {"UTF-8", Encoding::Utf8},
  };
  return names.at(name);
}

// Encodings that write the same script for the same people: a label of the
// same family that reads the bytes as the same text is as good as the
// original one (Windows-1252 for a Latin-1 file without its control codes).
int family(Encoding e) {
  using E = Encoding;
  switch (e) {
    case E::Windows1252:
    case E::Iso8859_1:
    case E::Iso8859_15: return 1;
    case E::Windows1250:
    case E::Iso8859_2: return 2;
    case E::Windows1251:
    case E::Koi8R:
    case E::Koi8U:
    case E::Ibm866: return 3;
    case E::Windows1253:
    case E::Iso8859_7: return 4;
    case E::Windows1254:
    case E::Iso8859_9: return 5;
    case E::Windows1255:
    case E::Iso8859_8: return 6;
    case E::Windows1257:
    case E::Iso8859_13: return 7;
    default: return 100 + static_cast<int>(e);
  }
}

struct Sample {
  std::string name;  // language, length and encoding
  std::string language;
  std::string text;
  std::string bytes;
  Encoding encoding;
  bool line;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  for (const auto& t : corpus::texts()) {
    const std::string paragraph = t.paragraph;
    const std::map<std::string, std::string> lengths{
        {"line", t.line},
        {"paragraph", paragraph},
        {"page", std::string(t.line) + "\n\n" + paragraph + "\n\n" + paragraph + "\n\n" + paragraph + "\n"},
    };
    std::vector<std::string> encodings(t.encodings.begin(), t.encodings.end());
    // A few of the texts as most files are written today.
    if (std::string(t.language) == "de_DE" || std::string(t.language) == "ru_RU" || std::string(t.language) == "ja_JP")
      encodings.push_back("UTF-8");
    for (const auto& [length, text] : lengths) {
      for (const auto& enc : encodings) {
        auto bytes = iconv_encode(text, enc.c_str());
        if (!bytes) {
          ADD_FAILURE() << t.language << " " << length << " cannot be written in " << enc;
          continue;
        }
        out.push_back({std::string(t.language) + " " + length + " " + enc, t.language, text, std::move(*bytes),
                       ours(enc), length == "line"});
      }
    }
  }
  return out;
}

struct Reading {
  bool labelled;   // under the encoding written, or one of its family reading the same text
  bool displayed;  // the text's own characters
};

// A label is right when it reads the text as written and is of the text's
// own family, or is what the desktop's language writes its files in: an
// English text that reads the same in Windows-1250 is rightly called that on
// a Czech desktop, whose next character typed is likely Czech.
Reading read_under(const Sample& s, const std::vector<std::string>& languages) {
  auto d = decode_document(s.bytes, languages);
  if (!d) return {false, false};
  const bool displayed = d->text == s.text;
  const auto desktops = legacy::encodings_for_languages(languages);
  const bool desktops_own = std::find(desktops.begin(), desktops.end(), d->encoding) != desktops.end();
  return {displayed && d->exact && (family(d->encoding) == family(s.encoding) || desktops_own), displayed};
}

// A desktop as the system names its languages, most wanted first.
std::vector<std::string> desktop(const std::string& locale) {
  if (locale == "C") return {"C"};
  const std::string lang = locale.substr(0, locale.find('_'));
  return {locale + ".UTF-8", locale, lang + ".UTF-8", lang, "C"};
}

TEST(LegacyDetection, TheCorpusReadsAsItWasWritten) {
  const std::vector<Sample> all = samples();
  const std::vector<std::string> desktops{"C", "en_US", "de_DE", "cs_CZ", "ru_RU", "ja_JP", "zh_CN", "ko_KR"};
  std::map<std::string, std::pair<int, int>> figures;  // desktop -> labelled, displayed
  int own_labelled = 0;
  std::vector<std::string> misses;
  for (const Sample& s : all) {
    SCOPED_TRACE(s.name);
    const Reading own = read_under(s, desktop(s.language));
    own_labelled += own.labelled;
    EXPECT_TRUE(own.labelled) << "on a desktop in its own language";
    for (const auto& d : desktops) {
      const Reading r = read_under(s, desktop(d));
      figures[d].first += r.labelled;
      figures[d].second += r.displayed;
      if (!r.labelled) {
        const auto got = decode_document(s.bytes, desktop(d));
        misses.push_back(s.name + " on " + d + ": " + std::string(got ? encoding_id(got->encoding) : "refused"));
      }
      if (!s.line) {
        EXPECT_TRUE(r.labelled) << "on a " << d << " desktop";
      }
    }
  }
  std::printf("%zu samples; labelled right on a desktop in their own language: %d\n", all.size(), own_labelled);
  for (const auto& d : desktops)
    std::printf("  %-6s desktop: labelled right %d, displayed right %d\n", d.c_str(), figures[d].first,
                figures[d].second);
  for (const auto& m : misses) std::printf("  read otherwise: %s\n", m.c_str());
}

// Bytes that read the same in several encodings are named as the desktop's
// language would name them; a reading with control codes in 0x80-0x9F gives
// way to the code page that has letters there.
TEST(LegacyDetection, AmongEqualReadingsTheDesktopsLanguageNamesTheEncoding) {
  using E = Encoding;
  // A Western price list: the same text in all three code pages.
  const std::string menu = *iconv_encode("Item,Price\nCoffee,\u20ac2.50,\u201cfresh\u201d\nTea,\u20ac1.80\n", "CP1252");
  // Czech in Windows-1250: \u0161 and \u017e are control codes in ISO-8859-2.
  const std::string czech = *iconv_encode("\u0161\u0165astn\u00fd \u017e\u00e1k\n", "CP1250");
  struct Case {
    const std::string& bytes;
    const char* desktop;
    Encoding named;
  };
  const Case cases[] = {
      {menu, "C", E::Windows1252},      {menu, "en_US", E::Windows1252},  {menu, "de_DE", E::Windows1252},
      {menu, "cs_CZ", E::Windows1250},  {menu, "tr_TR", E::Windows1254},  {menu, "el_GR", E::Windows1253},
      {czech, "cs_CZ", E::Windows1250}, {czech, "en_US", E::Windows1250}, {czech, "pl_PL", E::Windows1250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    auto d = decode_document(c.bytes, desktop(c.desktop));
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(encoding_id(d->encoding), encoding_id(c.named));
    EXPECT_TRUE(d->exact);
  }
}

}  // namespace
