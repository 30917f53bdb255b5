// Legacy encodings: real-world files read and written back exactly, what
// cannot be read exactly, encodings the user names, characters an encoding
// cannot hold, mixed line breaks, and a seeded run of random edits and saves
// checked against a plain model of the document.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "documents/document_file.hpp"
#include "documents/document_text.hpp"
#include "documents/legacy_codec.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;
using namespace tolvane::documents::failure_text;

namespace {

const fs::path kFixtures = fs::path(TOLVANE_FIXTURES) / "encodings";

class TempDir {
 public:
  TempDir() {
    // In memory where there is a memory file system: the model run saves a
    // thousand times, and each save waits for the disk elsewhere.
    char tmpl[] = "/dev/shm/tolvane-legacy-XXXXXX";
    char fallback[] = "/tmp/tolvane-legacy-XXXXXX";
    if (::mkdtemp(tmpl)) {
      path_ = tmpl;
      return;
    }
    std::memcpy(tmpl, fallback, sizeof fallback);
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), {})); }

 private:
  std::string path_;
};

void put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string shaped(std::string_view lf_text, Eol eol) {
  return eol == Eol::Crlf ? to_crlf(lf_text) : std::string(lf_text);
}

// ---------------------------------------------------------------------------
// Real-world files

TEST(LegacyRead, RealWorldFilesReadExactlyAndAnEditChangesOnlyItsBytes) {
  struct Case {
    const char* file;
    const char* encoding;
    const char* phrase;  // UTF-8 text the file must show
    Eol eol;
  };
  const Case cases[] = {
      // Without control codes Latin-1 reads the same in Windows-1252, the
      // code page that holds more (a euro sign typed can be saved).
      {"latin1-readme.txt", "windows-1252", "Fran\u00e7ois Lef\u00e8vre, Besan\u00e7on", Eol::Lf},
      {"cp1252-prices.csv", "windows-1252", "\u201cCaf\u00e9 cr\u00e8me\u201d;3,50 \u20ac;\u2018tr\u00e8s\u2019",
       Eol::Crlf},
      // A Western price list that the detector alone calls Windows-1250.
      {"cp1252-menu.csv", "windows-1252", "Coffee,\u20ac2.50,\u201cfresh\u201d", Eol::Crlf},
      {"koi8r.txt", "koi8-r", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451", Eol::Lf},
      {"shift-jis.txt", "shift_jis", "\u543e\u8f29\u306f\u732b\u3067\u3042\u308b", Eol::Lf},
      {"gb18030.txt", "gb18030", "\u6d4b\u8bd5\u7f16\u7801", Eol::Lf},
      {"ibm855.txt", "ibm855", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451", Eol::Lf},
      {"mac-cyrillic.txt", "x-mac-cyrillic", "\u0432\u0434\u0440\u044b\u0437\u0433!", Eol::Lf},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original = get(kFixtures / c.file);
    const std::string path = dir / c.file;
    put(path, original);
    auto r = read_document(path);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(encoding_id(r->encoding), c.encoding);
    EXPECT_TRUE(r->exact);
    EXPECT_FALSE(r->mixed_eol);
    EXPECT_EQ(r->eol, c.eol);
    EXPECT_NE(r->content.find(c.phrase), std::string::npos) << r->content;

    // Saved untouched: the same bytes.
    ASSERT_TRUE(write_document(path, r->content, c.encoding, eol_id(c.eol)));
    EXPECT_TRUE(get(path) == original);
    // One line added at the top: those bytes and nothing else.
    ASSERT_TRUE(write_document(path, "Note\n" + r->content, c.encoding, eol_id(c.eol)));
    EXPECT_TRUE(get(path) == (c.eol == Eol::Crlf ? "Note\r\n" : "Note\n") + original);
  }
}

TEST(LegacyRead, BytesTheGuessCannotReadExactlyOpenInexact) {
  // A Windows-1252 price list with one byte that code page leaves undefined.
  const std::string bytes = get(kFixtures / "cp1252-undefined.txt");
  auto r = decode_document(bytes);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(encoding_id(r->encoding), "windows-1252");
  EXPECT_FALSE(r->exact);
  EXPECT_NE(r->text.find("Odd \uFFFD byte;1 \u20ac"), std::string::npos) << r->text;
  EXPECT_NE(r->text.find("3,50 \u20ac"), std::string::npos);
}

TEST(LegacyRead, AnEncodingTheUserNamesReadsTheBytesInIt) {
  struct Case {
    const char* name;
    std::string bytes;
    Encoding as;
    const char* error;  // nullptr: reads
    std::string text;
    bool exact;
  };
  using E = Encoding;
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"UTF-8 bytes read as Windows-1252", "caf\xC3\xA9", E::Windows1252, nullptr, "caf\u00c3\u00a9", true},
      {"Latin-1 bytes read as UTF-8", "caf\xE9!", E::Utf8, nullptr, "caf\uFFFD!", false},
      {"UTF-8 without its mark read as UTF-8 with one", "caf\xC3\xA9", E::Utf8Bom, nullptr, "caf\u00e9", false},
      {"a mark read as plain UTF-8 stays in the text",
       "\xEF\xBB\xBF"
       "a",
       E::Utf8, nullptr,
       "\uFEFF"
       "a",
       true},
      {"UTF-16 LE with its mark",
       std::string("\xFF\xFE"
                   "a\0b\0",
                   6),
       E::Utf16Le, nullptr, "ab", true},
      {"UTF-16 LE without a mark is not refused as binary", std::string("a\0b\0", 4), E::Utf16Le, nullptr, "ab", false},
      {"an unpaired surrogate",
       std::string("\xFF\xFE"
                   "a\0\x3D\xD8",
                   6),
       E::Utf16Le, nullptr, "a\uFFFD\uFFFD", false},
      {"every byte is a letter in ISO-8859-1", "\x81\x80\xFF", E::Iso8859_1, nullptr, "\u0081\u0080\u00ff", true},
      {"an undefined Windows-1252 byte",
       "a\x81"
       "b",
       E::Windows1252, nullptr,
       "a\uFFFD"
       "b",
       false},
      {"a cut Shift_JIS character", "\x93\xfa\x96", E::ShiftJis, nullptr, "\u65e5\uFFFD", false},
      {"NUL is still binary", "ab" + nul + "cd", E::Windows1252, kBinaryText.data(), "", false},
      {"a dump is still a dump", "PGDMP\x01", E::Koi8R, kDumpText.data(), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = decode_document_as(c.bytes, c.as);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(r->encoding, c.as);
    EXPECT_EQ(r->exact, c.exact);
  }

  // Through a file, with the protocol's id.
  TempDir dir;
  put(dir / "a.txt", get(kFixtures / "koi8r.txt"));
  auto as_1251 = read_document_as(dir / "a.txt", "windows-1251");
  ASSERT_TRUE(as_1251) << as_1251.error();
  EXPECT_EQ(as_1251->encoding, Encoding::Windows1251);
  auto unknown = read_document_as(dir / "a.txt", "latin-9");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("unsupported encoding: unknown variant `latin-9`"), std::string::npos);
}

// The detector goes over the whole of what arrived; a read in pieces that
// finds out late that the bytes are not UTF-8 must still hand it every byte.
TEST(LegacyRead, PiecesDecideAsTheWholeDoes) {
  const std::string inputs[] = {
      std::string(10, 'a') + "\xC3\xA9" + "\xC3" + "x caf\xE9\n",  // a bad sequence right after a cut one
      "\xE9t\xE9 " + std::string(300, 'b'),                        // at the very start
      std::string(9000, 'c') + " d\xE9j\xE0 vu\n",                 // past the binary window
      "caf\xC3\xA9 cr\xC3\xA8me \xE2\x82",                         // UTF-8 cut at the very end
      get(kFixtures / "shift-jis.txt"),
  };
  for (const auto& bytes : inputs) {
    auto whole = decode_document(bytes);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_TRUE(is_legacy(whole->encoding));
    EXPECT_TRUE(whole->exact);
    for (std::size_t piece : {1u, 2u, 3u, 7u, 4096u}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      TextDecoder decoder;
      for (std::size_t at = 0; at < bytes.size(); at += piece) decoder.feed(std::string_view(bytes).substr(at, piece));
      auto pieced = decoder.finish();
      ASSERT_TRUE(pieced) << pieced.error();
      EXPECT_EQ(pieced->text, whole->text);
      EXPECT_EQ(pieced->encoding, whole->encoding);
      EXPECT_EQ(pieced->exact, whole->exact);
    }
  }
}

// ---------------------------------------------------------------------------
// Writing

TEST(LegacyWrite, ACharacterTheEncodingCannotHoldFailsTheSaveAndLeavesTheFile) {
  TempDir dir;
  const std::string path = dir / "koi8r.txt";
  const std::string original = get(kFixtures / "koi8r.txt");
  put(path, original);
  auto r = read_document(path);
  ASSERT_TRUE(r) << r.error();
  auto w = write_document(path, r->content + "snow \u2603 here\n", "koi8-r", "lf");
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().starts_with(kUnencodableStart)) << w.error();
  EXPECT_EQ(w.error(), std::string(kUnencodableStart) + "KOI8-R cannot hold, the first \u201c\u2603\u201d on line 3");
  EXPECT_TRUE(get(path) == original);
  EXPECT_EQ(dir.entries(), 1u);
  // The same text as UTF-8 is written.
  ASSERT_TRUE(write_document(path, r->content + "snow \u2603 here\n", "utf-8", "lf"));
  auto back = read_document(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->encoding, Encoding::Utf8);
}

TEST(Encodings, EveryRowParsesBackAndItsConverterWorks) {
  for (const EncodingInfo& info : all_encodings()) {
    SCOPED_TRACE(std::string(info.id));
    EXPECT_EQ(parse_encoding(info.id), info.encoding);
    EXPECT_EQ(&encoding_info(info.encoding), &info);
    auto bytes = encode_text("Plain text 123\n", info.encoding);
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = decode_document_as(*bytes, info.encoding);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->text, "Plain text 123\n");
    EXPECT_TRUE(back->exact);
  }
  EXPECT_FALSE(parse_encoding("Windows-1252"));
}

// ---------------------------------------------------------------------------
// Line breaks

TEST(Breaks, MixedStylesAreReportedWithTheStyleASaveWrites) {
  struct Case {
    const char* name;
    std::string text;
    Eol eol;
    bool mixed;
  };
  const Case cases[] = {
      {"none", "one line", Eol::Lf, false},
      {"line feeds", "a\nb\n", Eol::Lf, false},
      {"CR LF", "a\r\nb\r\n", Eol::Crlf, false},
      {"CR LF with a line feed", "a\r\nb\r\nc\n", Eol::Crlf, true},
      {"line feeds with a CR LF", "a\nb\nc\r\n", Eol::Lf, true},
      {"lone CRs only", "a\rb\rc\r", Eol::Crlf, true},
      {"a lone CR inside CR LF lines", "a\r\nb\rc\r\n", Eol::Crlf, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Breaks b = survey_breaks(c.text);
    EXPECT_EQ(b.eol, c.eol);
    EXPECT_EQ(b.mixed, c.mixed);
  }
  TempDir dir;
  for (const char* file : {"mixed-crlf-lf.txt", "lone-cr.txt"}) {
    SCOPED_TRACE(file);
    put(dir / file, get(kFixtures / file));
    auto r = read_document(dir / file);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->mixed_eol);
    EXPECT_EQ(r->eol, Eol::Crlf);
    EXPECT_EQ(r->content.find('\r'), std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// A model of the document: a run of random edits, saves and re-reads, from a
// fixed seed so that a failure repeats. The model is the text as a list of
// characters, the encoding and the line-ending style; every save must give
// bytes that read back as the model, that agree with the previous file
// outside the edit, and an untouched save must give the file's own bytes.

struct Alphabet {
  Encoding encoding;
  std::vector<std::string> letters;  // characters the encoding holds, beyond ASCII
};

std::vector<std::string> split_chars(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

std::vector<Alphabet> alphabets() {
  using E = Encoding;
  const std::pair<E, const char*> rows[] = {
      {E::Windows1252,
       "\u00e0\u00e9\u00e8\u00e7\u00f1\u00fc\u00f6\u00e4\u00df\u20ac\u201c\u201d\u2018\u2019\u2014\u2026\u0152"},
      {E::Iso8859_1, "\u00e0\u00e9\u00e8\u00e7\u00f1\u00fc\u00f6\u00e4\u00df\u00ab\u00bb\u00b0\u00b1\u00b5\u00bf"},
      {E::Iso8859_15, "\u20ac\u0160\u0161\u017d\u017e\u0152\u0153\u0178\u00e0\u00e9"},
      {E::Windows1250, "\u0105\u010d\u010f\u011b\u0142\u0144\u0159\u0161\u0165\u016f\u017e\u0179\u201e\u201d"},
      {E::Iso8859_2, "\u0105\u010d\u010f\u011b\u0142\u0144\u0159\u0161\u0165\u016f\u017e\u0179"},
      {E::Windows1251, "\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u044f\u0416\u042f\u2116"},
      {E::Koi8R, "\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u044f\u0416\u042f"},
      {E::Ibm855, "\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u044f\u0416\u042f\u2502\u2588"},
      {E::MacCyrillic, "\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u044f\u0416\u042f\u2014\u2116"},
      {E::Iso8859_7, "\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03c9\u0391\u0394"},
      {E::Iso8859_9, "\u011f\u011e\u0131\u015f\u015e\u0130\u00e7\u00f6\u00fc"},
      {E::ShiftJis, "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u543e\u8f29\u732b\u3001\u3002\uff76"},
      {E::EucJp, "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u543e\u8f29\u732b\u3001\u3002"},
      {E::Gb18030, "\u4e2d\u6587\u6587\u672c\u6d4b\u8bd5\u7f16\u7801\uff0c\u3002\U0001F600\u2603"},
      {E::Big5, "\u7e41\u9ad4\u4e2d\u6587\u5b57\u6a94\u6848\u6e2c\u8a66"},
      {E::EucKr, "\ud55c\uad6d\uc5b4\ud14d\uc2a4\ud2b8\ud30c\uc77c"},
      {E::Johab, "\ud55c\uad6d\uc5b4\ud14d\uc2a4\ud2b8\ud30c\uc77c"},
  };
  std::vector<Alphabet> out;
  for (const auto& [e, letters] : rows) out.push_back({e, split_chars(letters)});
  return out;
}

std::string join(const std::vector<std::string>& chars, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string out;
  for (std::size_t i = from; i < std::min(to, chars.size()); ++i) out += chars[i];
  return out;
}

TEST(LegacyModel, SeededEditsAndSavesAgreeWithTheModel) {
  const auto abcs = alphabets();
  const std::vector<std::string> ascii = split_chars("abcdefxyz ABC 0123;,.-\t");
  TempDir dir;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const Alphabet& abc = abcs[pick(abcs.size())];
    const Eol eol = pick(2) ? Eol::Crlf : Eol::Lf;
    const std::string id(encoding_id(abc.encoding));
    auto random_char = [&] { return pick(3) ? ascii[pick(ascii.size())] : abc.letters[pick(abc.letters.size())]; };

    // The model, starting with a few lines that hold at least one letter
    // beyond ASCII (bytes in the encoding that are not UTF-8).
    std::vector<std::string> model;
    const std::size_t lines = 1 + pick(5);
    for (std::size_t l = 0; l < lines; ++l) {
      const std::size_t len = pick(30);
      for (std::size_t i = 0; i < len; ++i) model.push_back(random_char());
      if (l == 0) model.push_back(abc.letters[pick(abc.letters.size())]);
      model.push_back("\n");
    }
    const std::string path = dir / ("doc-" + std::to_string(seed));
    auto first = encode_text(shaped(join(model), eol), abc.encoding);
    ASSERT_TRUE(first) << first.error();
    put(path, *first);

    // Opened as it comes: whatever the guess, a guess read exactly writes
    // back the file's own bytes.
    auto opened = read_document(path);
    ASSERT_TRUE(opened) << opened.error();
    if (opened->exact) {
      ASSERT_TRUE(write_document(path, opened->content, encoding_id(opened->encoding), eol_id(opened->eol)));
      ASSERT_TRUE(get(path) == *first) << "untouched save as " << encoding_id(opened->encoding);
    }
    if (opened->encoding == abc.encoding) {
      EXPECT_EQ(opened->content, join(model));
    }

    std::string bytes = *first;
    const int actions = 3 + static_cast<int>(pick(6));
    for (int a = 0; a < actions; ++a) {
      const std::size_t kind = pick(5);
      if (kind == 4) {
        // A character the encoding cannot hold (GB18030 holds them all):
        // the save fails, the file stays.
        if (abc.encoding == Encoding::Gb18030) continue;
        auto w = write_document(path, join(model) + "\u2603", id, eol_id(eol));
        ASSERT_FALSE(w);
        EXPECT_TRUE(w.error().starts_with(kUnencodableStart)) << w.error();
        ASSERT_TRUE(get(path) == bytes);
        continue;
      }
      if (kind == 3) {
        // Reopened in the document's own encoding: the model, exactly.
        auto again = read_document(path, abc.encoding);
        ASSERT_TRUE(again) << again.error();
        EXPECT_TRUE(again->exact);
        EXPECT_FALSE(again->mixed_eol);
        EXPECT_EQ(again->content, join(model));
        continue;
      }
      // An edit: insert, delete or replace a short run.
      const std::size_t at = pick(model.size() + 1);
      const std::size_t removed = kind == 0 ? 0 : std::min(model.size() - at, pick(4));
      std::vector<std::string> added;
      if (kind != 1)
        for (std::size_t i = 1 + pick(4); i > 0; --i) added.push_back(pick(8) ? random_char() : "\n");
      const std::string before = join(model, 0, at);
      const std::string after = join(model, at + removed);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                  model.begin() + static_cast<std::ptrdiff_t>(at + removed));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());

      auto w = write_document(path, join(model), id, eol_id(eol));
      ASSERT_TRUE(w) << w.error();
      const std::string saved = get(path);
      // Outside the edit, the bytes are the old ones.
      const std::size_t head = encode_text(shaped(before, eol), abc.encoding)->size();
      const std::size_t tail = encode_text(shaped(after, eol), abc.encoding)->size();
      ASSERT_LE(head + tail, saved.size());
      EXPECT_TRUE(saved.compare(0, head, bytes, 0, head) == 0) << "the bytes before the edit changed";
      EXPECT_TRUE(saved.compare(saved.size() - tail, tail, bytes, bytes.size() - tail, tail) == 0)
          << "the bytes after the edit changed";
      auto back = read_document(path, abc.encoding);
      ASSERT_TRUE(back) << back.error();
      EXPECT_TRUE(back->exact);
      ASSERT_EQ(back->content, join(model));
      bytes = saved;
    }
  }
}

}  // namespace
