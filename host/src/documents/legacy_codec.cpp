#include "documents/legacy_codec.hpp"

#include <iconv.h>
#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvane::documents::legacy {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// Enough of a large file for the detector to settle.
constexpr std::size_t kDetectBytes = 4 * 1024 * 1024;

const char* converter_name(Encoding e) {
  switch (e) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom: return "UTF-8";
    case Encoding::Utf16Le: return "UTF-16LE";
    case Encoding::Utf16Be: return "UTF-16BE";
    default: return encoding_info(e).converter;
  }
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Opening a converter looks its tables up each time; the few a thread uses
// are kept, and reset before each use.
iconv_t converter(const char* to, const char* from) {
  struct Kept {
    std::string to, from;
    std::unique_ptr<void, IconvCloser> cd;
  };
  thread_local std::vector<Kept> kept;
  for (auto& k : kept) {
    if (k.to == to && k.from == from) {
      iconv(static_cast<iconv_t>(k.cd.get()), nullptr, nullptr, nullptr, nullptr);
      return static_cast<iconv_t>(k.cd.get());
    }
  }
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  kept.push_back({to, from, std::unique_ptr<void, IconvCloser>(cd)});
  return cd;
}

// Runs the whole input through cd, appending to out. Without a replacement
// it stops at the first sequence that cannot be converted and answers its
// offset; with one it writes the replacement for that byte and goes on.
std::optional<std::size_t> convert(iconv_t cd, std::string_view in, std::string& out,
                                   std::optional<std::string_view> replacement) {
  char* ip = const_cast<char*>(in.data());
  std::size_t il = in.size();
  while (il > 0) {
    const std::size_t before = out.size();
    out.resize(before + std::max<std::size_t>(il * 4, 64));
    char* op = out.data() + before;
    std::size_t ol = out.size() - before;
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.resize(out.size() - ol);
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    const std::size_t at = static_cast<std::size_t>(ip - in.data());
    if (!replacement) return at;
    out.append(*replacement);
    ++ip;
    --il;
  }
  // What a converter keeps back (a base letter waiting for a combining mark).
  for (;;) {
    const std::size_t before = out.size();
    out.resize(before + 64);
    char* op = out.data() + before;
    std::size_t ol = 64;
    const std::size_t r = iconv(cd, nullptr, nullptr, &op, &ol);
    out.resize(out.size() - ol);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (!replacement) return in.size();
    out.append(*replacement);
    break;
  }
  return std::nullopt;
}

// The detector's names for the encodings it finds that ours read under
// another name.
constexpr std::array<std::pair<std::string_view, Encoding>, 8> kAliases{{
    {"MAC-ROMAN", Encoding::Macintosh},
    {"TIS-620", Encoding::Windows874},
    {"ISO-8859-11", Encoding::Windows874},
    {"GB2312", Encoding::Gb18030},
    {"GBK", Encoding::Gb18030},
    {"UHC", Encoding::EucKr},
    {"CP949", Encoding::EucKr},
    {"WINDOWS-31J", Encoding::ShiftJis},
}};

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

std::optional<Encoding> from_detector_name(std::string_view name) {
  for (const EncodingInfo& info : all_encodings())
    if (is_legacy(info.encoding) && (same_name(name, info.id) || same_name(name, info.converter))) return info.encoding;
  for (const auto& [alias, e] : kAliases)
    if (same_name(name, alias)) return e;
  return std::nullopt;
}

struct DetectorDeleter {
  void operator()(uchardet_t ud) const { uchardet_delete(ud); }
};

}  // namespace

Encoding detect(std::string_view bytes) {
  // A detector is costly to build; each thread keeps one and resets it.
  thread_local std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> ud(uchardet_new());
  if (!ud) return Encoding::Windows1252;
  uchardet_reset(ud.get());
  bytes = bytes.substr(0, kDetectBytes);
  if (uchardet_handle_data(ud.get(), bytes.data(), bytes.size()) != 0) return Encoding::Windows1252;
  uchardet_data_end(ud.get());
  const char* name = uchardet_get_charset(ud.get());
  const Encoding found = from_detector_name(name ? name : "").value_or(Encoding::Windows1252);
  // ISO-8859-1's 0x80-0x9F are control codes that no text uses; a file with
  // them is Windows-1252, which puts letters and signs there.
  if (found == Encoding::Iso8859_1 &&
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xE0) == 0x80; }))
    return Encoding::Windows1252;
  return found;
}

bool decode(std::string_view bytes, Encoding e, std::string& out) {
  iconv_t cd = converter("UTF-8", converter_name(e));
  if (!cd) return false;
  return !convert(cd, bytes, out, std::nullopt);
}

std::string decode_lossy(std::string_view bytes, Encoding e) {
  std::string out;
  iconv_t cd = converter("UTF-8", converter_name(e));
  if (!cd) {
    // Cannot happen with the system's converters; still show something.
    for (unsigned char c : bytes) c < 0x80 ? out.push_back(static_cast<char>(c)) : (void)out.append(kReplacement);
    return out;
  }
  convert(cd, bytes, out, kReplacement);
  return out;
}

std::optional<std::string> encode(std::string_view text, Encoding e, std::size_t* bad_at) {
  iconv_t cd = converter(converter_name(e), "UTF-8");
  if (!cd) {
    if (bad_at) *bad_at = 0;
    return std::nullopt;
  }
  std::string out;
  out.reserve(text.size());
  if (auto at = convert(cd, text, out, std::nullopt)) {
    if (bad_at) *bad_at = *at;
    return std::nullopt;
  }
  return out;
}

}  // namespace tolvane::documents::legacy
