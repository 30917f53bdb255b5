// Bytes <-> text: which encoding a file's start selects, what is refused as
// binary or as a database dump, and the line-ending style at the boundary.
#include <algorithm>
#include <bit>
#include <cstring>

#include "documents/document_file.hpp"
#include "documents/utf_codec.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvane::documents {
namespace {

constexpr std::string_view kBinaryText = "file contains NUL bytes, refusing to open it as text";
constexpr std::string_view kDumpText =
    "this is a PostgreSQL custom-format dump, not plain SQL. Export it with pg_dump --format=plain and open that "
    "file";
constexpr std::string_view kNotText = "file is not valid UTF-8 or UTF-16 text";

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

struct Start {
  Encoding encoding;
  std::size_t mark;  // bytes of the byte-order mark
};

bool nul_in_window(std::string_view text) {
  const std::size_t n = std::min(text.size(), kBinaryWindow);
  return n != 0 && std::memchr(text.data(), '\0', n) != nullptr;
}

// The checks that look at the file's start, in their fixed order.
Result<Start> classify(std::string_view bytes) {
  if (bytes.size() >= 5 && bytes.starts_with("PGDMP")) return fail(std::string(kDumpText));
  if (bytes.size() >= 3 && bytes.starts_with(kUtf8Bom)) {
    if (nul_in_window(bytes.substr(3))) return fail(std::string(kBinaryText));
    return Start{Encoding::Utf8Bom, 3};
  }
  if (bytes.size() >= 2 && bytes.starts_with(kUtf16LeBom)) return Start{Encoding::Utf16Le, 2};
  if (bytes.size() >= 2 && bytes.starts_with(kUtf16BeBom)) return Start{Encoding::Utf16Be, 2};
  if (nul_in_window(bytes)) return fail(std::string(kBinaryText));
  return Start{Encoding::Utf8, 0};
}

bool is_utf16(Encoding e) { return e == Encoding::Utf16Le || e == Encoding::Utf16Be; }

struct BreakCounts {
  std::uint64_t crlf = 0, lone_lf = 0, lone_cr = 0;
};

BreakCounts count_breaks(std::string_view t) {
  std::uint64_t cr = 0, lf = 0, pairs = 0;
  std::size_t i = 0;
  const std::size_t n = t.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time; the second load, one byte on, finds the line
  // feed after each carriage return.
  const __m128i vcr = _mm_set1_epi8('\r'), vlf = _mm_set1_epi8('\n');
  for (; i + 17 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i + 1));
    const __m128i is_cr = _mm_cmpeq_epi8(a, vcr);
    const unsigned mcr = static_cast<unsigned>(_mm_movemask_epi8(is_cr));
    const unsigned mlf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, vlf)));
    if ((mcr | mlf) == 0) continue;
    const unsigned mpair = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(is_cr, _mm_cmpeq_epi8(b, vlf))));
    cr += static_cast<unsigned>(std::popcount(mcr));
    lf += static_cast<unsigned>(std::popcount(mlf));
    pairs += static_cast<unsigned>(std::popcount(mpair));
  }
#endif
  for (; i < n; ++i) {
    if (t[i] == '\r') {
      ++cr;
      if (i + 1 < n && t[i + 1] == '\n') ++pairs;
    } else if (t[i] == '\n') {
      ++lf;
    }
  }
  // A carriage return is never a line feed, so pairs never overlap.
  return BreakCounts{pairs, lf - pairs, cr - pairs};
}

}  // namespace

std::string_view encoding_id(Encoding e) {
  switch (e) {
    case Encoding::Utf8: return "utf-8";
    case Encoding::Utf8Bom: return "utf-8-bom";
    case Encoding::Utf16Le: return "utf-16le";
    case Encoding::Utf16Be: return "utf-16be";
  }
  return "utf-8";
}

std::string_view eol_id(Eol e) { return e == Eol::Crlf ? "crlf" : "lf"; }

std::optional<Encoding> parse_encoding(std::string_view id) {
  for (Encoding e : {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Utf16Le, Encoding::Utf16Be})
    if (id == encoding_id(e)) return e;
  return std::nullopt;
}

std::optional<Eol> parse_eol(std::string_view id) {
  if (id == "lf") return Eol::Lf;
  if (id == "crlf") return Eol::Crlf;
  return std::nullopt;
}

Result<Decoded> decode_document(std::string_view bytes) {
  auto start = classify(bytes);
  if (!start) return fail(start.error());
  const std::string_view body = bytes.substr(start->mark);
  Decoded out{std::string(), start->encoding};
  if (is_utf16(start->encoding)) {
    if (!utf::utf16_to_utf8(body, start->encoding == Encoding::Utf16Be, out.text)) return fail(std::string(kNotText));
  } else {
    if (!utf::valid_utf8(body)) return fail(std::string(kNotText));
    out.text.assign(body);
  }
  return out;
}

Result<Decoded> decode_buffer(std::string&& bytes) {
  auto start = classify(bytes);
  if (!start) return fail(start.error());
  const std::string_view body = std::string_view(bytes).substr(start->mark);
  if (is_utf16(start->encoding)) {
    Decoded out{std::string(), start->encoding};
    if (!utf::utf16_to_utf8(body, start->encoding == Encoding::Utf16Be, out.text)) return fail(std::string(kNotText));
    return out;
  }
  if (!utf::valid_utf8(body)) return fail(std::string(kNotText));
  bytes.erase(0, start->mark);
  return Decoded{std::move(bytes), start->encoding};
}

Eol detect_eol(std::string_view text) {
  // Without a carriage return there is nothing to weigh.
  if (text.find('\r') == std::string_view::npos) return Eol::Lf;
  const BreakCounts c = count_breaks(text);
  if (c.crlf == 0) return c.lone_cr > c.lone_lf ? Eol::Crlf : Eol::Lf;
  if (c.lone_lf < c.lone_cr || c.crlf >= std::max(c.lone_lf, c.lone_cr)) return Eol::Crlf;
  return Eol::Lf;
}

void normalize_eol_in_place(std::string& text) {
  std::size_t r = text.find('\r');
  if (r == std::string::npos) return;
  char* const s = text.data();
  const std::size_t n = text.size();
  std::size_t w = r;
  while (r < n) {
    // Here s[r] is a carriage return: it becomes the line feed, and the line
    // feed of a pair is dropped.
    s[w++] = '\n';
    r += (r + 1 < n && s[r + 1] == '\n') ? 2 : 1;
    const void* next = r < n ? std::memchr(s + r, '\r', n - r) : nullptr;
    const std::size_t stop = next ? static_cast<std::size_t>(static_cast<const char*>(next) - s) : n;
    if (stop > r) {
      std::memmove(s + w, s + r, stop - r);
      w += stop - r;
    }
    r = stop;
  }
  text.resize(w);
}

std::string normalize_eol(std::string_view text) {
  std::string out(text);
  normalize_eol_in_place(out);
  return out;
}

std::string to_crlf(std::string_view text) {
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::string out;
  out.resize(text.size() + breaks);
  char* o = out.data();
  std::size_t r = 0;
  while (r < text.size()) {
    const void* next = std::memchr(text.data() + r, '\n', text.size() - r);
    const std::size_t stop = next ? static_cast<std::size_t>(static_cast<const char*>(next) - text.data()) : text.size();
    std::memcpy(o, text.data() + r, stop - r);
    o += stop - r;
    r = stop;
    if (next) {
      *o++ = '\r';
      *o++ = '\n';
      ++r;
    }
  }
  return out;
}

std::string encode_document(std::string_view text, Encoding encoding) {
  std::string out;
  switch (encoding) {
    case Encoding::Utf8:
      out.assign(text);
      break;
    case Encoding::Utf8Bom:
      out.reserve(kUtf8Bom.size() + text.size());
      out.append(kUtf8Bom).append(text);
      break;
    case Encoding::Utf16Le:
      out.assign(kUtf16LeBom);
      utf::utf8_to_utf16(text, false, out);
      break;
    case Encoding::Utf16Be:
      out.assign(kUtf16BeBom);
      utf::utf8_to_utf16(text, true, out);
      break;
  }
  return out;
}

}  // namespace tolvane::documents
