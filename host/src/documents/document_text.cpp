// Bytes <-> text: which encoding a file's start selects, what is refused as
// binary or as a database dump, the legacy encodings' fallback, and the
// line-ending style at the boundary.
#include <algorithm>
#include <bit>
#include <cstring>

#include "documents/document_text.hpp"
#include "documents/legacy_codec.hpp"
#include "documents/legacy_guess.hpp"
#include "documents/utf_codec.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvane::documents {
using namespace failure_text;
namespace {

struct Start {
  Encoding encoding;
  std::size_t mark;  // bytes of the byte-order mark
};

// Enough bytes to settle every check on the file's start: a three-byte mark
// and the binary-detection window after it.
constexpr std::size_t kHeadBytes = 3 + kBinaryWindow;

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

Eol eol_of(const BreakCounts& c) {
  if (c.crlf == 0) return c.lone_cr > c.lone_lf ? Eol::Crlf : Eol::Lf;
  if (c.lone_lf < c.lone_cr || c.crlf >= std::max(c.lone_lf, c.lone_cr)) return Eol::Crlf;
  return Eol::Lf;
}

// The text of bytes read in a legacy encoding, when writing it back in that
// encoding gives the same bytes.
std::optional<std::string> exact_legacy(std::string_view bytes, Encoding e) {
  std::string text;
  if (!legacy::decode(bytes, e, text)) return std::nullopt;
  const auto back = legacy::encode(text, e);
  if (!back || *back != bytes) return std::nullopt;
  return text;
}

// Bytes without a mark that are not UTF-8: in the encoding a person would
// read them in, with what it cannot read marked when none reads exactly.
Decoded decode_legacy(std::string_view bytes, std::span<const std::string> languages) {
  legacy::Guess g = legacy::guess(bytes, languages);
  return Decoded{std::move(g.text), g.encoding, g.exact};
}

std::string unencodable_text(std::string_view text, std::size_t at, Encoding e) {
  std::size_t len = 1;
  while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
  const auto line =
      1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n');
  return std::string(kUnencodableStart) + std::string(encoding_info(e).name) + " cannot hold, the first \u201C" +
         std::string(text.substr(at, len)) + "\u201D on line " + std::to_string(line);
}

}  // namespace

std::string_view eol_id(Eol e) { return e == Eol::Crlf ? "crlf" : "lf"; }

std::optional<Eol> parse_eol(std::string_view id) {
  if (id == "lf") return Eol::Lf;
  if (id == "crlf") return Eol::Crlf;
  return std::nullopt;
}

TextDecoder::TextDecoder(std::size_t size_hint) : TextDecoder(size_hint, legacy::desktop_languages()) {}

TextDecoder::TextDecoder(std::size_t size_hint, std::span<const std::string> languages)
    : size_hint_(size_hint), languages_(languages.begin(), languages.end()) {}

void TextDecoder::feed(std::string_view bytes) {
  switch (state_) {
    case State::Refused: return;
    case State::Body: return body(bytes);
    case State::Legacy: text_.append(bytes); return;
    case State::Head:
      // A first piece that settles the start on its own is not copied.
      if (head_.empty() && bytes.size() >= kHeadBytes) return start(bytes);
      head_.append(bytes);
      if (head_.size() >= kHeadBytes) {
        const std::string head = std::move(head_);
        head_.clear();
        start(head);
      }
      return;
  }
}

Result<Decoded> TextDecoder::finish() {
  if (state_ == State::Head) {
    // A file shorter than the head.
    const std::string head = std::move(head_);
    head_.clear();
    start(head);
  }
  if (state_ == State::Body && !carry_.empty()) {
    // A character cut by the end of the file.
    const std::string rest = std::move(carry_);
    carry_.clear();
    if (!emit(rest) && state_ == State::Body) to_legacy(rest);
  }
  if (state_ == State::Refused) return fail(refusal_);
  if (state_ == State::Legacy) {
    Decoded decoded = decode_legacy(text_, languages_);
    text_ = std::string();
    saw_cr_ = decoded.text.find('\r') != std::string::npos;
    return decoded;
  }
  return Decoded{std::move(text_), encoding_};
}

void TextDecoder::start(std::string_view head) {
  auto begin = classify(head);
  if (!begin) return refuse(begin.error());
  encoding_ = begin->encoding;
  state_ = State::Body;
  // Room for the whole text; memory reserved but never written costs nothing.
  const std::size_t body_hint = size_hint_ > begin->mark ? size_hint_ - begin->mark : 0;
  text_.reserve(is_utf16(encoding_) ? body_hint / 2 * 3 : body_hint);
  body(head.substr(begin->mark));
}

void TextDecoder::body(std::string_view bytes) {
  if (!carry_.empty()) {
    // Finish the cut character with the first bytes of this piece. Four more
    // bytes always complete it, because a cut lies within a piece's last three.
    std::string joined = carry_;
    joined.append(bytes.substr(0, 4));
    const std::size_t k = complete_prefix(joined);
    if (k < carry_.size()) {
      // Still cut: the whole piece was shorter than four bytes.
      carry_ = std::move(joined);
      return;
    }
    const std::size_t used = k - carry_.size();
    const std::string cut = std::move(carry_);
    carry_.clear();
    if (!emit(std::string_view(joined).substr(0, k))) {
      if (state_ == State::Body) {
        to_legacy(cut);
        text_.append(bytes);
      }
      return;
    }
    bytes.remove_prefix(used);
  }
  const std::size_t k = complete_prefix(bytes);
  if (!emit(bytes.substr(0, k))) {
    if (state_ == State::Body) to_legacy(bytes);
    return;
  }
  carry_.assign(bytes.substr(k));
}

// How much of bytes ends on a character boundary: all of it, less a
// character (or UTF-16 unit, or high surrogate) cut at the end.
std::size_t TextDecoder::complete_prefix(std::string_view bytes) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (is_utf16(encoding_)) {
    const std::size_t even = n & ~std::size_t{1};
    if (even >= 2) {
      const unsigned u =
          encoding_ == Encoding::Utf16Be ? (p[even - 2] << 8 | p[even - 1]) : (p[even - 1] << 8 | p[even - 2]);
      if (u >= 0xD800 && u <= 0xDBFF) return even - 2;
    }
    return even;
  }
  for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
    const unsigned char b = p[n - k];
    if (b < 0x80) break;
    if (b >= 0xC0) {
      const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      return len > k ? n - k : n;
    }
  }
  return n;
}

bool TextDecoder::emit(std::string_view complete) {
  if (complete.empty()) return true;
  const std::size_t before = text_.size();
  if (is_utf16(encoding_)) {
    if (!utf::utf16_to_utf8(complete, encoding_ == Encoding::Utf16Be, text_)) {
      refuse(kNotText);
      return false;
    }
  } else {
    if (!utf::valid_utf8(complete)) {
      // Without a mark the bytes may be in a legacy encoding; the caller
      // hands them on. With one they claim UTF-8 and are not.
      if (encoding_ != Encoding::Utf8) refuse(kNotText);
      return false;
    }
    text_.append(complete);
  }
  // Looked for while the new text is still in the cache.
  if (!saw_cr_ && std::memchr(text_.data() + before, '\r', text_.size() - before)) saw_cr_ = true;
  return true;
}

void TextDecoder::refuse(std::string_view text) {
  state_ = State::Refused;
  refusal_ = std::string(text);
  text_ = std::string();
  head_.clear();
  carry_.clear();
}

void TextDecoder::to_legacy(std::string_view unread) {
  state_ = State::Legacy;
  // Without a mark the text so far is the file's bytes as they came.
  if (size_hint_ > text_.capacity()) text_.reserve(size_hint_);
  text_.append(unread);
  saw_cr_ = false;
}

Result<Decoded> decode_document(std::string_view bytes) {
  TextDecoder decoder(bytes.size());
  decoder.feed(bytes);
  return decoder.finish();
}

Result<Decoded> decode_document(std::string_view bytes, std::span<const std::string> languages) {
  TextDecoder decoder(bytes.size(), languages);
  decoder.feed(bytes);
  return decoder.finish();
}

Result<Decoded> decode_document_as(std::string_view bytes, Encoding encoding) {
  if (bytes.size() >= 5 && bytes.starts_with("PGDMP")) return fail(std::string(kDumpText));
  if (!is_utf16(encoding) && nul_in_window(bytes)) return fail(std::string(kBinaryText));
  Decoded d{{}, encoding, false};
  if (is_legacy(encoding)) {
    if (auto text = exact_legacy(bytes, encoding)) {
      d.text = std::move(*text);
      d.exact = true;
    } else {
      d.text = legacy::decode_lossy(bytes, encoding);
    }
    return d;
  }
  const std::string_view mark = byte_order_mark(encoding);
  const bool marked = !mark.empty() && bytes.starts_with(mark);
  const std::string_view body = marked ? bytes.substr(mark.size()) : bytes;
  bool ok = false;
  if (is_utf16(encoding)) {
    ok = utf::utf16_to_utf8(body, encoding == Encoding::Utf16Be, d.text);
    if (!ok) d.text = legacy::decode_lossy(body, encoding);
  } else {
    ok = utf::valid_utf8(body);
    d.text = ok ? std::string(body) : utf::lossy_utf8(body);
  }
  // A form with a mark writes one: a file without it would gain one.
  d.exact = ok && (mark.empty() || marked);
  return d;
}

Eol detect_eol(std::string_view text) {
  // Without a carriage return there is nothing to weigh.
  if (text.find('\r') == std::string_view::npos) return Eol::Lf;
  return eol_of(count_breaks(text));
}

Breaks survey_breaks(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return {Eol::Lf, false};
  const BreakCounts c = count_breaks(text);
  return {eol_of(c), c.lone_cr > 0 || (c.crlf > 0 && c.lone_lf > 0)};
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
    const std::size_t stop =
        next ? static_cast<std::size_t>(static_cast<const char*>(next) - text.data()) : text.size();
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

Result<std::string> encode_text(std::string_view text, Encoding encoding) {
  if (!is_legacy(encoding)) return encode_document(text, encoding);
  std::size_t at = 0;
  auto bytes = legacy::encode(text, encoding, &at);
  if (!bytes) return fail(unencodable_text(text, at, encoding));
  return std::move(*bytes);
}

void BreakShaper::shape(std::string_view in, std::string& out) {
  const auto find = [&](char c, std::size_t from) {
    const std::size_t at = in.find(c, from);
    return at == std::string_view::npos ? in.size() : at;
  };
  std::size_t i = 0;
  if (after_cr_ && !in.empty() && in[0] == '\n') i = 1;
  after_cr_ = false;
  std::size_t next_cr = find('\r', i), next_lf = find('\n', i);
  while (i < in.size()) {
    const std::size_t stop = std::min(next_cr, next_lf);
    out.append(in.substr(i, stop - i));
    if (stop == in.size()) break;
    out.append(break_);
    i = stop + 1;
    if (stop == next_cr) {
      if (i == in.size()) {
        after_cr_ = true;
      } else if (in[i] == '\n') {
        next_lf = find('\n', ++i);
      }
      next_cr = find('\r', i);
    } else {
      next_lf = find('\n', i);
    }
  }
}

std::string encode_document(std::string_view text, Encoding encoding) {
  if (is_legacy(encoding)) {
    auto bytes = encode_text(text, encoding);
    return bytes ? std::move(*bytes) : std::string();
  }
  std::string out;
  switch (encoding) {
    case Encoding::Utf8: out.assign(text); break;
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
    default: break;
  }
  return out;
}

}  // namespace tolvane::documents
