#include "folders/search.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <locale>
#include <mutex>
#include <optional>
#include <regex>
#include <string_view>
#include <thread>

#include "common/unique_fd.hpp"
#include "documents/document_file.hpp"
#include "documents/document_text.hpp"
#include "documents/encodings.hpp"
#include "documents/utf_codec.hpp"
#include "folders/ignore_rules.hpp"
#include "folders/listing.hpp"

namespace tolvane::folders {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

// Far more files than a folder a person works in holds; a walk stops there.
constexpr std::size_t kWalkLimit = 2000000;
constexpr std::size_t kLineWindow = 300;     // code points shown of a long matching line
constexpr std::size_t kContextWindow = 200;  // and of a line beside it
constexpr std::size_t kLinesPerFile = 1000;  // matching lines listed per file
// std::regex cannot be interrupted inside one line, but between lines a file
// that takes longer than this is given up and counted.
constexpr auto kRegexBudget = std::chrono::seconds(2);
// Reading and decoding is most of the work; past a few threads the disk decides.
constexpr std::size_t kSearchThreads = 6;

std::u32string wide_of(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    std::size_t n;
    if (b < 0x80) c = b, n = 1;
    else if (b < 0xE0) c = b & 0x1F, n = 2;
    else if (b < 0xF0) c = b & 0x0F, n = 3;
    else c = b & 0x07, n = 4;
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string utf8_of(std::u32string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (char32_t c : wide) {
    char buf[6];
    const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::size_t utf16_units(std::u32string_view wide) {
  std::size_t n = 0;
  for (char32_t c : wide) n += c > 0xFFFF ? 2 : 1;
  return n;
}

// One to one per character, so positions in the folded text are the line's.
std::u32string folded(std::u32string text) {
  for (char32_t& c : text) c = static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c)));
  return text;
}

bool word_char(char32_t c) { return c == U'_' || g_unichar_isalnum(static_cast<gunichar>(c)); }

bool whole_word_at(std::u32string_view line, std::size_t start, std::size_t end) {
  return (start == 0 || !word_char(line[start - 1])) && (end >= line.size() || !word_char(line[end]));
}

class Matcher {
 public:
  explicit Matcher(const SearchQuery& q) : query_(q) {}

  Status prepare() {
    if (query_.pattern.empty()) return fail("Type something to search for.");
    if (!documents::utf::valid_utf8(query_.pattern)) return fail("The search text is not valid UTF-8.");
    if (!query_.regex) {
      probe_ = longest_safe_run(query_.pattern, query_.match_case);
      if (!probe_.empty()) caseless_.emplace(probe_.begin(), probe_.end(), CaselessHash{}, CaselessEqual{});
      wide_pattern_ = wide_of(query_.pattern);
      if (!query_.match_case) wide_pattern_ = folded(wide_pattern_);
      return Done{};
    }
    try {
      auto flags = std::regex::ECMAScript;
      if (!query_.match_case) flags |= std::regex::icase;
      std::wregex re;
      // A Unicode locale, so that case is ignored beyond ASCII as well.
      try {
        re.imbue(std::locale("C.UTF-8"));
      } catch (const std::exception&) {
      }
      re.assign(wide_string(wide_of(query_.pattern)), flags);
      regex_ = std::move(re);
    } catch (const std::regex_error& e) {
      return fail(std::string("Not a valid regular expression: ") + e.what());
    }
    return Done{};
  }

  // Whether a text, or a file's bytes before they are decoded (guessing a
  // legacy encoding is the slow part), may hold a match: they must hold the
  // probe, the pattern's longest run of ASCII characters. Every legacy
  // encoding read here keeps ASCII's bytes as ASCII, so the probe holds for
  // them too. With case ignored, letters with a non-ASCII other case (K and
  // the Kelvin sign, i and the dotted capital I, s and the long s) are left
  // out of the probe.
  bool may_match(std::string_view bytes) const {
    if (probe_.empty()) return true;
    if (query_.match_case) return bytes.find(probe_) != std::string_view::npos;
    return std::search(bytes.begin(), bytes.end(), *caseless_) != bytes.end();
  }

  std::vector<Range> find(std::u32string_view line) const {
    std::vector<Range> out;
    if (!query_.regex) {
      const std::u32string hay = query_.match_case ? std::u32string(line) : folded(std::u32string(line));
      for (std::size_t at = hay.find(wide_pattern_); at != std::u32string::npos;) {
        const std::size_t end = at + wide_pattern_.size();
        if (!query_.whole_word || whole_word_at(line, at, end)) {
          out.emplace_back(at, end);
          at = hay.find(wide_pattern_, end);
        } else {
          at = hay.find(wide_pattern_, at + 1);
        }
      }
      return out;
    }
    const std::wstring hay = wide_string(line);
    std::wsmatch m;
    auto from = hay.cbegin();
    auto flags = std::regex_constants::match_default;
    while (from <= hay.cend() && std::regex_search(from, hay.cend(), m, *regex_, flags)) {
      const auto start = static_cast<std::size_t>(m[0].first - hay.cbegin());
      const auto end = static_cast<std::size_t>(m[0].second - hay.cbegin());
      if (end > start && (!query_.whole_word || whole_word_at(line, start, end))) out.emplace_back(start, end);
      if (from == hay.cend()) break;
      from = end > start ? m[0].second : m[0].first + 1;
      if (end <= start || (query_.whole_word && !whole_word_at(line, start, end))) from = hay.cbegin() + start + 1;
      flags = std::regex_constants::match_prev_avail;
    }
    return out;
  }

 private:
  static std::wstring wide_string(std::u32string_view w) {
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    return std::wstring(w.begin(), w.end());
  }

  static std::string longest_safe_run(std::string_view p, bool match_case) {
    std::string best, run;
    for (char c : p) {
      const bool safe = static_cast<unsigned char>(c) < 0x80 &&
                        (match_case || std::string_view("kKsSiI").find(c) == std::string_view::npos);
      if (safe) run.push_back(c);
      else run.clear();
      if (run.size() > best.size()) best = run;
    }
    return best;
  }

  struct CaselessHash {
    std::size_t operator()(char c) const { return static_cast<unsigned char>(g_ascii_tolower(c)); }
  };
  struct CaselessEqual {
    bool operator()(char a, char b) const { return g_ascii_tolower(a) == g_ascii_tolower(b); }
  };

  const SearchQuery& query_;
  std::string probe_;
  std::optional<std::boyer_moore_horspool_searcher<std::string::const_iterator, CaselessHash, CaselessEqual>> caseless_;
  std::u32string wide_pattern_;
  std::optional<std::wregex> regex_;
};

// ---- which files ----

std::vector<std::vector<std::string>> compiled_globs(const std::vector<std::string>& globs) {
  std::vector<std::vector<std::string>> out;
  for (std::string g : globs) {
    while (!g.empty() && g.back() == '/') g.pop_back();
    while (!g.empty() && g.front() == '/') g.erase(0, 1);
    if (g.empty()) continue;
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (std::size_t end; (end = g.find('/', start)) != std::string::npos; start = end + 1)
      segments.push_back(g.substr(start, end - start));
    segments.push_back(g.substr(start));
    if (segments.size() == 1) segments.insert(segments.begin(), "**");
    out.push_back(std::move(segments));
  }
  return out;
}

std::vector<std::string_view> split_path(std::string_view rel) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t end; (end = rel.find('/', start)) != std::string_view::npos; start = end + 1)
    out.push_back(rel.substr(start, end - start));
  out.push_back(rel.substr(start));
  return out;
}

bool any_match(const std::vector<std::vector<std::string>>& globs, const std::vector<std::string_view>& path) {
  return std::any_of(globs.begin(), globs.end(), [&](const auto& g) { return segments_match(g, path); });
}

// The file or a folder it is in matches an exclude glob.
bool excluded(const std::vector<std::vector<std::string>>& globs, std::vector<std::string_view> path) {
  while (!path.empty()) {
    if (any_match(globs, path)) return true;
    path.pop_back();
  }
  return false;
}

// ---- one file ----

enum class Read { Text, Binary, TooLarge, Unreadable, NoMatch };

// The file's text as an open reads it, or why it is not searched.
Read read_text(const std::string& path, const Matcher& matcher, std::string& text, std::string& encoding) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Read::Unreadable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Read::Unreadable;
  if (static_cast<std::uint64_t>(st.st_size) > documents::kSizeLimit) return Read::TooLarge;
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  // Plain UTF-8 (most files) reads as itself; anything else goes to the
  // documents' decoder, which tells UTF-16, legacy encodings and binary.
  if (std::memchr(bytes.data(), 0, bytes.size()) == nullptr && documents::utf::valid_utf8(bytes)) {
    const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    text = bom ? bytes.substr(3) : std::move(bytes);
    encoding = bom ? "utf-8-bom" : "utf-8";
  } else {
    // Without a NUL the bytes are not UTF-16: a legacy encoding or binary.
    if (std::memchr(bytes.data(), 0, bytes.size()) == nullptr && !matcher.may_match(bytes)) return Read::NoMatch;
    auto decoded = documents::decode_document(bytes);
    if (!decoded) return Read::Binary;
    text = std::move(decoded->text);
    encoding = std::string(documents::encoding_id(decoded->encoding));
  }
  if (text.find('\r') != std::string::npos) documents::normalize_eol_in_place(text);
  return Read::Text;
}

std::string cut(std::u32string_view line, std::size_t from, std::size_t width) {
  if (line.size() <= width && from == 0) return utf8_of(line);
  const std::u32string_view part = line.substr(from, width);
  return (from > 0 ? "\xE2\x80\xA6" : "") + utf8_of(part) + (from + width < line.size() ? "\xE2\x80\xA6" : "");
}

LineHit line_hit(std::size_t number, std::u32string_view line, const std::vector<Range>& found, std::string_view before,
                 std::string_view after) {
  LineHit hit;
  hit.line = number;
  hit.column = utf16_units(line.substr(0, found.front().first));
  std::size_t from = 0;
  if (line.size() > kLineWindow && found.front().first > kLineWindow / 5) from = found.front().first - kLineWindow / 5;
  from = std::min(from, line.size());
  hit.text = cut(line, from, kLineWindow);
  const std::size_t shift = from > 0 ? 1 : 0;  // the ellipsis in front
  const std::size_t end = std::min(line.size(), from + kLineWindow);
  for (const auto& [s, e] : found) {
    if (s < from || s >= end) continue;
    const std::size_t a = shift + utf16_units(line.substr(from, s - from));
    const std::size_t b = a + utf16_units(line.substr(s, std::min(e, end) - s));
    hit.ranges.emplace_back(a, b);
  }
  hit.before = cut(wide_of(before), 0, kContextWindow);
  hit.after = cut(wide_of(after), 0, kContextWindow);
  return hit;
}

// The file's matching lines; false when the regular expression ran out of time.
bool search_text(const Matcher& matcher, std::string_view text, FileHits& hits, std::size_t room,
                 const std::atomic<bool>& stop, bool timed) {
  const auto started = std::chrono::steady_clock::now();
  std::string_view previous;
  std::size_t number = 0;
  for (std::size_t at = 0; at <= text.size() && hits.matches < room;) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    ++number;
    if (matcher.may_match(line)) {
      const std::u32string wide = wide_of(line);
      std::vector<Range> found = matcher.find(wide);
      if (!found.empty()) {
        if (found.size() > room - hits.matches) found.resize(room - hits.matches);
        hits.matches += found.size();
        std::string_view next;
        if (end < text.size()) {
          const std::size_t next_end = text.find('\n', end + 1);
          next = text.substr(end + 1, (next_end == std::string_view::npos ? text.size() : next_end) - end - 1);
        }
        if (hits.lines.size() < kLinesPerFile) hits.lines.push_back(line_hit(number, wide, found, previous, next));
      }
    }
    // A regular expression may take long on one line: look up after each.
    if (timed) {
      if (stop.load(std::memory_order_relaxed)) return true;
      if (std::chrono::steady_clock::now() - started > kRegexBudget) return false;
    }
    previous = line;
    if (end == text.size()) break;
    at = end + 1;
  }
  return true;
}

}  // namespace

Result<SearchTotals> search_folder(const std::string& root, const SearchQuery& query, const std::atomic<bool>& stop,
                                   const std::function<void(FileHits&&)>& found) {
  Matcher matcher(query);
  if (Status ready = matcher.prepare(); !ready) return fail(ready.error());
  const auto include = compiled_globs(query.include);
  const auto exclude = compiled_globs(query.exclude);
  const FileList list = walk_files(root, kWalkLimit);
  std::vector<std::string> paths;
  for (const std::string& rel : list.files) {
    const auto path_segments = split_path(rel);
    if (!include.empty() && !any_match(include, path_segments)) continue;
    if (!exclude.empty() && excluded(exclude, path_segments)) continue;
    std::string path = root == "/" ? "/" + rel : root + "/" + rel;
    if (std::find(query.skip.begin(), query.skip.end(), path) != query.skip.end()) continue;
    paths.push_back(std::move(path));
  }

  // Files are read and matched on a few threads; what they find is counted
  // and handed on under one lock, in the order found.
  SearchTotals totals;
  std::mutex lock;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> full{false};
  auto work = [&] {
    std::string text, encoding;
    while (true) {
      const std::size_t i = next.fetch_add(1);
      if (i >= paths.size() || full.load()) return;
      if (stop.load(std::memory_order_relaxed)) {
        const std::lock_guard hold(lock);
        totals.stopped = true;
        return;
      }
      const Read read = read_text(paths[i], matcher, text, encoding);
      FileHits hits;
      bool in_time = true;
      if (read == Read::Text && matcher.may_match(text)) {
        hits.path = paths[i];
        hits.encoding = encoding;
        in_time = search_text(matcher, text, hits, query.match_limit, stop, query.regex);
      }
      const std::lock_guard hold(lock);
      switch (read) {
        case Read::Binary: ++totals.binary; continue;
        case Read::TooLarge: ++totals.too_large; continue;
        case Read::Unreadable: ++totals.unreadable; continue;
        case Read::NoMatch: ++totals.searched; continue;
        case Read::Text: ++totals.searched; break;
      }
      if (!in_time) ++totals.too_slow;
      if (!in_time || hits.matches == 0 || full.load()) continue;
      const std::size_t room = query.match_limit - totals.matches;
      if (hits.matches >= room) {
        // The last file before the limit keeps only the matches that fit.
        hits.matches = room;
        std::size_t kept = 0, lines = 0;
        while (lines < hits.lines.size() && kept < room) kept += hits.lines[lines++].ranges.size();
        hits.lines.resize(lines);
        totals.limited = true;
        full = true;
      }
      ++totals.files;
      totals.matches += hits.matches;
      found(std::move(hits));
    }
  };
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kSearchThreads);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < std::min(threads, paths.size()); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (stop.load() && !full.load()) totals.stopped = true;
  return totals;
}

}  // namespace tolvane::folders
