// Any bytes: decoding never crashes, and a file that decodes is written back
// (same encoding, same line-ending style) as bytes that decode to the same
// text. The text also survives a trip through every other form. Bytes read
// in a legacy encoding are either exact (encoding the text gives them back)
// or marked inexact, and a read in the encoding named agrees.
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

// Whether bytes encoded from `text` may legitimately be refused or read
// differently: writing shortens CR LF pairs, which can pull a NUL from past
// the binary-detection window into it; and a UTF-8 text without a mark that
// starts like a mark or a dump signature is taken for one.
bool may_differ(std::string_view text, Encoding e) {
  if (utf8_family(e) && nul_in_window(text)) return true;
  return e == Encoding::Utf8 && (text.starts_with("\xEF\xBB\xBF") || text.starts_with("PGDMP"));
}

void round_trip(std::string_view text, Encoding e, const char* property) {
  const std::string bytes = encode_document(text, e);
  auto back = decode_document(bytes);
  if (may_differ(text, e)) return;
  check(back.ok(), property);
  check(back->encoding == e, property);
  check(back->text == text, property);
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

  if (is_legacy(decoded->encoding)) {
    const auto back = encode_text(decoded->text, decoded->encoding);
    check(decoded->exact == (back.ok() && *back == bytes), "a legacy text is exact when it encodes to its bytes");
    auto named = decode_document_as(bytes, decoded->encoding);
    check(named.ok() && named->exact == decoded->exact && named->text == decoded->text,
          "a read in the encoding detected agrees");
    if (!decoded->exact) return 0;  // opened read-only: never written back
    const Breaks breaks = survey_breaks(decoded->text);
    const std::string lf = normalize_eol(decoded->text);
    const std::string shaped = breaks.eol == Eol::Crlf ? to_crlf(lf) : lf;
    auto saved = encode_text(shaped, decoded->encoding);
    check(saved.ok(), "an exact legacy text can be saved");
    if (!breaks.mixed) check(*saved == bytes, "an untouched save writes the same bytes");
    auto reread = decode_document_as(*saved, decoded->encoding);
    check(reread.ok() && reread->exact && reread->text == shaped, "a saved legacy text reads back as written");
    return 0;
  }
  check(decoded->exact, "a Unicode read is exact");

  const Eol eol = detect_eol(decoded->text);
  const std::string lf = normalize_eol(decoded->text);
  check(lf.find('\r') == std::string::npos, "normalised text has no carriage return");
  check(normalize_eol(lf) == lf, "normalising twice changes nothing");
  const std::string shaped = eol == Eol::Crlf ? to_crlf(lf) : lf;

  // The save of an unchanged document.
  const std::string saved = encode_document(shaped, decoded->encoding);
  auto reread = decode_document(saved);
  if (!reread) {
    check(reread.error() == kBinaryText && utf8_family(decoded->encoding) && nul_in_window(shaped),
          "a saved document reads again");
  } else {
    check(reread->encoding == decoded->encoding, "a saved document keeps its encoding");
    check(reread->text == shaped, "a saved document reads as the text written");
    check(detect_eol(reread->text) == eol, "a saved document keeps its line-ending style");
    check(normalize_eol(reread->text) == lf, "a saved document normalises to the same text");
  }

  for (Encoding e : {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Utf16Le, Encoding::Utf16Be})
    round_trip(lf, e, "text survives every encoding");
  return 0;
}
