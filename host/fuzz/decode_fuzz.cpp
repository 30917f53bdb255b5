// Any bytes: decoding never crashes, and a file that decodes is written back
// by the writer a save uses (same encoding, either line-ending style) as
// bytes that decode to the same text; a file already in its style's form
// comes back byte for byte. The text also survives a trip through every
// other encoding. Bytes read in a legacy encoding are either exact (encoding
// the text gives them back) or marked inexact, and a read in the encoding
// named agrees.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "documents/document_file.hpp"
#include "documents/document_text.hpp"
#include "documents/utf_codec.hpp"

using namespace tolvane::documents;
using namespace tolvane::documents::failure_text;

namespace {

void check(bool ok, const char* property) {
  if (!ok) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
  }
}

bool nul_in_window(std::string_view text) { return text.substr(0, kBinaryWindow).find('\0') != std::string_view::npos; }

bool utf8_family(Encoding e) { return e == Encoding::Utf8 || e == Encoding::Utf8Bom; }

// Whether bytes written from `text` may legitimately be refused or read
// differently: writing shortens CR LF pairs, which can pull a NUL from past
// the binary-detection window into it; and a UTF-8 text without a mark that
// starts like a mark or a dump signature is taken for one.
bool may_differ(std::string_view text, Encoding e) {
  if (utf8_family(e) && nul_in_window(text)) return true;
  return e == Encoding::Utf8 && (text.starts_with("\xEF\xBB\xBF") || text.starts_with("PGDMP"));
}

// The save's own writer, its pieces gathered; small pieces make the cuts
// between them (a CR LF pair, a character's bytes) fall all over the text.
std::string written(std::string_view lf_text, Encoding e, Eol eol, std::size_t piece) {
  std::string out;
  write_encoded(
      lf_text, e, eol,
      [&](std::string_view bytes) {
        out.append(bytes);
        return true;
      },
      piece);
  return out;
}

// Whether every line break of a text is the style's own: then writing the
// text read from it gives its bytes back.
bool in_style(std::string_view text, Eol eol) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (eol != Eol::Crlf || i + 1 == text.size() || text[i + 1] != '\n') return false;
      ++i;
    } else if (text[i] == '\n' && eol == Eol::Crlf) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(utf::valid_utf8(bytes) == utf::valid_utf8_scalar(bytes), "vector and scalar validation agree");

  auto decoded = decode_document(bytes);
  // Reads decode piece by piece; the piece sizes come from the input itself.
  TextDecoder decoder;
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
  for (std::size_t at = 0; at < size; at += piece) decoder.feed(bytes.substr(at, piece));
  auto pieced = decoder.finish();
  check(decoded.ok() == pieced.ok(), "pieces are accepted as the whole is");
  if (!decoded) {
    check(decoded.error() == pieced.error(), "pieces are refused as the whole is");
    return 0;
  }
  check(pieced->text == decoded->text && pieced->encoding == decoded->encoding && pieced->exact == decoded->exact,
        "pieces decode as the whole does");
  check(utf::valid_utf8(decoded->text), "decoded text is UTF-8");

  // A legacy form is written as a save writes it: its breaks shaped, then
  // the text converted whole.
  if (is_legacy(decoded->encoding)) {
    const auto back = encode_text(decoded->text, decoded->encoding);
    check(decoded->exact == (back.ok() && *back == bytes), "a legacy text is exact when it encodes to its bytes");
    auto named = decode_document_as(bytes, decoded->encoding);
    check(named.ok() && named->exact == decoded->exact && named->text == decoded->text,
          "a read in the encoding detected agrees");
    if (!decoded->exact) return 0;  // opened read-only: never written back
    const Breaks breaks = survey_breaks(decoded->text);
    std::string shaped;
    BreakShaper(breaks.eol).shape(decoded->text, shaped);
    auto saved = encode_text(shaped, decoded->encoding);
    check(saved.ok(), "an exact legacy text can be saved");
    if (!breaks.mixed) check(*saved == bytes, "an untouched save writes the same bytes");
    auto reread = decode_document_as(*saved, decoded->encoding);
    check(reread.ok() && reread->exact && reread->text == shaped, "a saved legacy text reads back as written");
    return 0;
  }
  check(decoded->exact, "a Unicode read is exact");

  // What a read hands the page: line feeds only, and the style found.
  const Eol eol = detect_eol(decoded->text);
  std::string lf = decoded->text;
  normalize_eol_in_place(lf);
  check(lf.find('\r') == std::string::npos, "normalised text has no carriage return");

  // The save of an unchanged document, then of the same text in the other
  // style: each reads back as the text written, in its encoding and style,
  // and a second save of what was read writes the same bytes again.
  const std::size_t write_piece = size == 0 ? 1 : 1 + data[size - 1] % 29;
  for (Eol style : {eol, eol == Eol::Lf ? Eol::Crlf : Eol::Lf}) {
    const std::string saved = written(lf, decoded->encoding, style, write_piece);
    check(saved == written(lf, decoded->encoding, style, 64 * 1024), "the pieces write what the whole does");
    if (style == eol && in_style(decoded->text, eol)) check(saved == bytes, "a file in its own style saves unchanged");
    auto reread = decode_document(saved);
    if (!reread) {
      check(reread.error() == kBinaryText && utf8_family(decoded->encoding), "a saved document reads again");
      continue;
    }
    check(reread->encoding == decoded->encoding, "a saved document keeps its encoding");
    if (lf.find('\n') != std::string::npos)
      check(detect_eol(reread->text) == style, "a saved document keeps its style");
    std::string again = reread->text;
    normalize_eol_in_place(again);
    check(again == lf, "a saved document reads as the text written");
    check(written(again, reread->encoding, style, write_piece) == saved, "saving twice writes the same bytes");
  }

  for (Encoding e : {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Utf16Le, Encoding::Utf16Be}) {
    auto back = decode_document(written(lf, e, Eol::Lf, write_piece));
    if (may_differ(lf, e)) continue;
    check(back.ok() && back->encoding == e && back->text == lf, "text survives every encoding");
  }
  return 0;
}
