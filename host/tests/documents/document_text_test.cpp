// Bytes and text: decoding and its refusals, encoding back, and line endings.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "documents/document_file.hpp"
#include "documents/document_text.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;
using namespace tolvane::documents::test_support;

namespace {

// The writer's pieces for a text, gathered.
std::string written(std::string_view text, Encoding e, Eol eol = Eol::Lf) {
  // Gathers into an owning string because the sink only gets views; appending copies each piece
  // while its view is at hand.
  std::string out;
  write_encoded(text, e, eol, [&](std::string_view piece) {
    // Returning true after every piece accepts the whole output, so the result can be compared
    // byte for byte with a reference.
    out.append(piece);
    return true;
  });
  return out;
}

// Works on a copy because the normalization rewrites its argument, and callers go on using the
// text they passed in.
std::string normalized(std::string_view text) {
  std::string out(text);
  normalize_eol_in_place(out);
  return out;
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeCase {
  const char* name;
  // A std::string rather than a C string, so a case can hold NUL bytes when it is built with an
  // explicit length.
  std::string bytes;
  const char* error;  // nullptr: decodes
  // Compared only for cases that decode with a null error; for refusals and legacy cases it is an
  // unused empty filler.
  std::string text;
  // Checked only where error is null, so the Utf8 given in refused and legacy cases is filler, not
  // an expectation.
  Encoding encoding;
};

// Not an error: bytes that are not UTF-8 and carry no mark are read in a
// legacy encoding (legacy_codec_test.cpp covers which).
constexpr const char* kLegacy = "read in a legacy encoding";

// Checks one case twice: decoded whole against the table, then fed in pieces against the whole
// result. A failed ASSERT leaves only this helper, so the calling loop goes on to the next case,
// and the trace names the one that failed.
void expect_decodes(const DecodeCase& c) {
  SCOPED_TRACE(c.name);
  auto r = decode_document(c.bytes);
  // Compares addresses, not characters, so a case must use the kLegacy constant itself. This
  // branch has to come before the plain error test, since kLegacy is non-null as well and would
  // otherwise be expected to fail.
  if (c.error == kLegacy) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(is_legacy(r->encoding)) << encoding_id(r->encoding);
    // The round trip back to the original bytes is demanded only when the decoder reports the
    // result as exact.
    if (r->exact) {
      EXPECT_EQ(show(encode_document(r->text, r->encoding)), show(c.bytes));
    }
  } else if (c.error) {
    ASSERT_FALSE(r) << "decoded to " << show(r ? r->text : "");
    EXPECT_EQ(r.error(), c.error);
  } else {
    ASSERT_TRUE(r) << r.error();
    // Compared through show() and then raw, so texts that happen to be shown alike still have to
    // be equal.
    EXPECT_EQ(show(r->text), show(c.text));
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(encoding_id(r->encoding), encoding_id(c.encoding));
  }
  // Reads decode piece by piece as the bytes arrive: any split answers the same.
  for (std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
    // A fresh decoder for each piece size, so nothing carries over from the previous split.
    TextDecoder decoder;
    // Size 1 splits every mark, multibyte sequence and surrogate pair; 4096 cuts only the long
    // window cases. The last substr is clamped to what remains. For an empty file the loop never
    // runs, so finish() alone must give the answer.
    for (std::size_t at = 0; at < c.bytes.size(); at += piece)
      decoder.feed(std::string_view(c.bytes).substr(at, piece));
    auto pieced = decoder.finish();
    // Has to be an ASSERT: the lines below read the text or the error of both results, which needs
    // them to agree on success.
    ASSERT_EQ(pieced.ok(), r.ok()) << "pieces of " << piece;
    if (pieced) {
      // Compared with the whole decode rather than the table, so legacy cases, which have no
      // expected text there, are covered too.
      EXPECT_EQ(pieced->text, r->text) << "pieces of " << piece;
      EXPECT_EQ(pieced->encoding, r->encoding) << "pieces of " << piece;
    } else {
      EXPECT_EQ(pieced.error(), r.error()) << "pieces of " << piece;
    }
  }
}

// The order shows in inputs with several problems: PGDMP, NUL, FF is a dump; NUL, FF is binary; FF
// alone is legacy. A mark changes this: PGDMP after it is plain text, and a bad byte is refused
// instead of falling back to a legacy encoding.
TEST(Decode, StartOfFileDecidesInOrder) {
  using E = Encoding;
  const DecodeCase cases[] = {
      {"empty file", "", nullptr, "", E::Utf8},
      {"ascii", "hello\n", nullptr, "hello\n", E::Utf8},
      {"multibyte", hex("C3 A9 E2 82 AC F0 9F 98 80"), nullptr, "\u00e9\u20ac\U0001F600", E::Utf8},
      {"largest code point", hex("F4 8F BF BF"), nullptr, hex("F4 8F BF BF"), E::Utf8},
      {"dump signature", "PGDMP\x01\x0e\x00", kDump, "", E::Utf8},
      {"dump signature on valid text", "PGDMP is plain text here", kDump, "", E::Utf8},
      {"dump signature before NUL and bad bytes", std::string("PGDMP\0\xFF", 7), kDump, "", E::Utf8},
      {"four bytes PGDM are text", "PGDM", nullptr, "PGDM", E::Utf8},
      {"signature is case-sensitive", "pgdmp", nullptr, "pgdmp", E::Utf8},
      {"mark then signature", hex("EF BB BF") + "PGDMP", nullptr, "PGDMP", E::Utf8Bom},
      {"utf-8 mark only", hex("EF BB BF"), nullptr, "", E::Utf8Bom},
      {"utf-8 mark and text", hex("EF BB BF 61 0A"), nullptr, "a\n", E::Utf8Bom},
      {"utf-8 mark twice keeps the second", hex("EF BB BF EF BB BF"), nullptr, hex("EF BB BF"), E::Utf8Bom},
      {"utf-8 mark then bad byte", hex("EF BB BF FF"), kNotText, "", E::Utf8},
      {"utf-8 mark then NUL", hex("EF BB BF 00"), kBinary, "", E::Utf8},
      {"two bytes of a utf-8 mark", hex("EF BB"), kLegacy, "", E::Utf8},
      {"utf-16le mark only", hex("FF FE"), nullptr, "", E::Utf16Le},
      {"utf-16be mark only", hex("FE FF"), nullptr, "", E::Utf16Be},
      {"utf-16le", hex("FF FE 61 00 AC 20 3D D8 00 DE"), nullptr, "a\u20ac\U0001F600", E::Utf16Le},
      {"utf-16be", hex("FE FF 00 61 20 AC D8 3D DE 00"), nullptr, "a\u20ac\U0001F600", E::Utf16Be},
      {"utf-16 keeps U+0000", hex("FF FE 00 00 61 00"), nullptr, std::string("\0a", 2), E::Utf16Le},
      {"utf-16le odd length", hex("FF FE 61"), kNotText, "", E::Utf8},
      {"utf-16be odd length", hex("FE FF 00 61 00"), kNotText, "", E::Utf8},
      {"high surrogate at the end", hex("FF FE 3D D8"), kNotText, "", E::Utf8},
      {"high surrogate before a letter", hex("FF FE 3D D8 61 00"), kNotText, "", E::Utf8},
      {"lone low surrogate", hex("FE FF DE 00 00 61"), kNotText, "", E::Utf8},
      {"surrogates in the wrong order", hex("FF FE 00 DE 3D D8"), kNotText, "", E::Utf8},
      {"NUL in utf-8", std::string("a\0b", 3), kBinary, "", E::Utf8},
      {"NUL is found before bad bytes", std::string("\0\xFF", 2), kBinary, "", E::Utf8},
      {"overlong two-byte", hex("C0 80"), kLegacy, "", E::Utf8},
      {"overlong three-byte", hex("E0 80 80"), kLegacy, "", E::Utf8},
      {"overlong four-byte", hex("F0 80 80 80"), kLegacy, "", E::Utf8},
      {"encoded surrogate", hex("ED A0 80"), kLegacy, "", E::Utf8},
      {"above U+10FFFF", hex("F4 90 80 80"), kLegacy, "", E::Utf8},
      {"lead byte F5", hex("F5 80 80 80"), kLegacy, "", E::Utf8},
      {"truncated sequence", hex("61 E2 82"), kLegacy, "", E::Utf8},
      {"stray continuation", hex("61 80 62"), kLegacy, "", E::Utf8},
      {"single FF", hex("FF"), kLegacy, "", E::Utf8},
  };
  for (const auto& c : cases) expect_decodes(c);
}

TEST(Decode, BinaryWindowIsTheFirst8192BytesAfterTheMark) {
  using E = Encoding;
  // Built by count, because a string made from the literal "\0" would be empty and the cases would
  // lose their NUL.
  const std::string nul(1, '\0');
  const std::string bom = hex("EF BB BF");
  // Positions count from zero. After a 3-byte mark, 8191 letters put the NUL at file position
  // 8194, offset 8191 past the mark and the last one scanned; one more letter moves it outside,
  // and it is kept as text.
  const DecodeCase cases[] = {
      {"NUL at 8191", std::string(8191, 'a') + nul, kBinary, "", E::Utf8},
      {"first NUL at 8192", std::string(8192, 'a') + nul, nullptr, std::string(8192, 'a') + nul, E::Utf8},
      {"mark, NUL at file position 8193", bom + std::string(8190, 'a') + nul, kBinary, "", E::Utf8},
      {"mark, NUL at file position 8194", bom + std::string(8191, 'a') + nul, kBinary, "", E::Utf8},
      {"mark, NUL at file position 8195", bom + std::string(8192, 'a') + nul, nullptr, std::string(8192, 'a') + nul,
       E::Utf8Bom},
      {"bad byte beyond the window", std::string(9000, 'a') + "\xFF", kLegacy, "", E::Utf8},
      {"utf-16 is never scanned for NUL", hex("FF FE") + std::string(100, '\0'), nullptr, std::string(50, '\0'),
       E::Utf16Le},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// Encoding and decoding against independent reference encoders, over runs
// that cross the 16-byte steps of the vector paths.
TEST(Decode, Utf16BothWaysMatchReferenceEncoders) {
  std::u32string text;
  // Mostly the edges of the UTF-8 lengths: 7F ends one byte, 07FF two and FFFF three, while 0800
  // and 10000 start the next length. U+10000 is also the first to need a surrogate pair.
  const char32_t specials[] = {U'\u00e9', U'\u20ac',     U'\U0001F600', U'\u07ff', U'\u0800',
                               U'\uffff', U'\U00010000', U'\U0010FFFF', U'\u007f', U'\0'};
  // Each pass appends a run of letters one longer than the last, then one special. The ten
  // specials come round six times, U+00E9 after 0, 10, 20, 30, 40 and 50 letters, so they land at
  // varying offsets.
  for (int run = 0; run < 60; ++run) {
    for (int i = 0; i < run; ++i) text += static_cast<char32_t>('A' + (run + i) % 26);
    text += specials[run % std::size(specials)];
  }
  const std::string utf8 = utf8_of(text);
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "utf-16be" : "utf-16le");
    const std::string utf16 = utf16_of(text, be);
    const Encoding enc = be ? Encoding::Utf16Be : Encoding::Utf16Le;
    EXPECT_EQ(written(utf8, enc), utf16);
    // Decodes the reference bytes, not the writer's output, so a mistake made alike in both
    // directions cannot cancel out.
    auto back = decode_document(utf16);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->text, utf8);
    EXPECT_EQ(back->encoding, enc);
  }
  EXPECT_EQ(written(utf8, Encoding::Utf8), utf8);
  EXPECT_EQ(written(utf8, Encoding::Utf8Bom), hex("EF BB BF") + utf8);
}

// ---------------------------------------------------------------------------
// Line endings

TEST(LineEndings, StyleIsWeighedFromTheCounts) {
  struct Case {
    const char* text;
    Eol eol;
    const char* normalized;
  };
  // The expected style is CRLF when pairs at least tie the larger lone count, or when lone CRs
  // outnumber lone LFs; a text without breaks is LF. With 2 pairs, 3 LFs and 3 CRs neither holds,
  // so LF.
  const Case cases[] = {
      {"", Eol::Lf, ""},
      {"no break", Eol::Lf, "no break"},
      {"a\nb\n", Eol::Lf, "a\nb\n"},
      {"a\r\nb\n", Eol::Crlf, "a\nb\n"},      // one CRLF ties one lone LF
      {"a\r\nb\nc\n", Eol::Lf, "a\nb\nc\n"},  // one CRLF, two lone LFs
      {"a\rb\r", Eol::Crlf, "a\nb\n"},        // only lone CRs
      {"a\rb\n", Eol::Lf, "a\nb\n"},          // one lone CR, one lone LF
      {"a\r", Eol::Crlf, "a\n"},              // a CR at the very end
      {"\n\r", Eol::Lf, "\n\n"},              // LF then CR is not a pair
      {"\r\r\n", Eol::Crlf, "\n\n"},          // lone CR, then a pair
      {"\r\n\r", Eol::Crlf, "\n\n"},          // fewer lone LFs than lone CRs
      {"\r\n\n\r", Eol::Crlf, "\n\n\n"},      // CRLF count reaches the larger count
      {"\r\n\n\n\r", Eol::Lf, "\n\n\n\n"},    // 1 CRLF, 2 LF, 1 CR
      {"\r\n\r\n\n\n\n\r\r\r", Eol::Lf, "\n\n\n\n\n\n\n\n"},
      {"\r\n\r\n\n\n\r\r\r\r", Eol::Crlf, "\n\n\n\n\n\n\n\n"},  // 2 CRLF, 2 LF, 4 CR
      {"x\r\ny\r\nz", Eol::Crlf, "x\ny\nz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text));
    EXPECT_EQ(eol_id(detect_eol(c.text)), eol_id(c.eol));
    EXPECT_EQ(normalized(c.text), c.normalized);
  }
}

TEST(LineEndings, LongTextsCountPastTheVectorSteps) {
  // 300 CRLF lines and 299 LF lines of odd lengths: a tie-break far apart
  // from the start, so every 16-byte step and the pair across steps counts.
  std::string text;
  // Varying lengths shift the breaks against the 16-byte steps: the tenth line has its CR at
  // offset 63 and its LF at 64, a pair split across two steps.
  for (int i = 0; i < 300; ++i) text += std::string(static_cast<std::size_t>(i % 23), 'q') + "\r\n";
  std::string lf_lines;
  for (int i = 0; i < 299; ++i) lf_lines += std::string(static_cast<std::size_t>(i % 17), 'w') + "\n";
  EXPECT_EQ(detect_eol(text + lf_lines), Eol::Crlf);
  // Two more lone LFs make 301 against 300 pairs, which tips the answer; a miscount of one or two
  // could change either result.
  EXPECT_EQ(detect_eol(text + lf_lines + "\n\n"), Eol::Lf);
  const std::string lf = normalized(text + lf_lines);
  EXPECT_EQ(lf.find('\r'), std::string::npos);
  // Each of the 300 pairs loses exactly its CR, and the lone LF lines keep their size.
  EXPECT_EQ(lf.size(), text.size() - 300 + lf_lines.size());
}

}  // namespace
