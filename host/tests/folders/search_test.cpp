// Find in folder over a small tree on disk: files in their own encodings
// found by their text, what is skipped and counted, the query's forms, the
// globs, and a stop.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "folders/search.hpp"

namespace tolvane::folders {
namespace {

// Answers the bytes of the UTF-8 text in the encoding named by to. The length comes from written
// because UTF-16 output holds zero bytes, where a plain C string would end. A failed conversion
// marks the test as failed and gives an empty string, so the caller goes on.
std::string converted(const std::string& utf8, const char* to) {
  gsize written = 0;
  g_autofree gchar* out =
      g_convert(utf8.data(), static_cast<gssize>(utf8.size()), to, "UTF-8", nullptr, &written, nullptr);
  EXPECT_NE(out, nullptr) << to;
  return out ? std::string(out, written) : std::string();
}

// Sets just the pattern and the three flags; the glob, skip and limit tests fill in the other
// members on the result.
SearchQuery query(std::string pattern, bool regex = false, bool match_case = false, bool whole_word = false) {
  SearchQuery q;
  q.pattern = std::move(pattern);
  q.regex = regex;
  q.match_case = match_case;
  q.whole_word = whole_word;
  return q;
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    g_autofree gchar* dir = g_dir_make_tmp("search-XXXXXX", nullptr);
    root_ = dir;
  }
  void TearDown() override {
    g_autofree gchar* cmd = g_strdup_printf("rm -rf '%s'", root_.c_str());
    ASSERT_EQ(system(cmd), 0);
  }
  // Writes the bytes unchanged, creating missing parent folders first, so a test can name
  // "src/gen/c.txt" directly.
  void file(const std::string& rel, const std::string& bytes) {
    const std::string path = root_ + "/" + rel;
    g_autofree gchar* dir = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(dir, 0755);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Relative path -> the file's hits.
  std::map<std::string, FileHits> run(SearchQuery q, SearchTotals* totals = nullptr) {
    std::map<std::string, FileHits> out;
    std::atomic<bool> stop{false};
    // Cutting root_ and the slash after it turns "<root>/src/b.txt" into the key "src/b.txt".
    auto result = search_folder(root_, q, stop, [&](FileHits&& h) { out[h.path.substr(root_.size() + 1)] = h; });
    EXPECT_TRUE(result) << (result ? "" : result.error());
    // A failed search leaves the caller's totals as they were.
    if (result && totals) *totals = *result;
    return out;
  }
  std::string root_;
};

TEST_F(Search, FindsEachFileByItsDecodedTextAndCountsWhatItSkips) {
  const std::string latin = "Le caf\xC3\xA9 est pr\xC3\xAAt, la cr\xC3\xA8me aussi.\n";
  file("latin1.txt", converted("Rien ici.\n" + latin, "ISO-8859-1"));
  // The byte order mark is added by hand, since converting to UTF-16LE by name writes none.
  file("utf16.txt", "\xFF\xFE" + converted("one\r\ntwo caf\xC3\xA9\r\nthree\r\n", "UTF-16LE"));
  const std::string japanese =
      "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"
      "\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\n";  // これは日本語のテキストです。
  file("sjis.txt", converted(japanese + japanese, "SHIFT_JIS"));
  file("plain.md", "un caf\xC3\xA9\n");
  // The explicit length carries the string past its first zero byte: five bytes of text, two zeros
  // and \x01. The word searched for is in there, yet the file must count as binary and give no
  // hit.
  file("image.bin", std::string("caf\xC3\xA9\0\0\x01\x02", 8));
  file(".gitignore", "ignored/\n");
  file("ignored/cafe.txt", "caf\xC3\xA9\n");
  file("big.txt", "");
  ASSERT_EQ(truncate((root_ + "/big.txt").c_str(), 100 * 1048576 + 1), 0);  // sparse, past the open limit

  SearchTotals totals;
  auto hits = run(query("caf\xC3\xA9"), &totals);
  ASSERT_EQ(hits.size(), 3u);
  // Indexing the map adds an empty entry for a missing file, so that shows as a wrong value here;
  // the size checks stop the test before lines[0] is read from an empty list.
  EXPECT_EQ(hits["utf16.txt"].encoding, "utf-16le");
  ASSERT_EQ(hits["utf16.txt"].lines.size(), 1u);
  EXPECT_EQ(hits["utf16.txt"].lines[0].line, 2u);
  EXPECT_EQ(hits["utf16.txt"].lines[0].text, "two caf\xC3\xA9");
  EXPECT_EQ(hits["utf16.txt"].lines[0].before, "one");
  EXPECT_EQ(hits["utf16.txt"].lines[0].after, "three");
  ASSERT_EQ(hits["latin1.txt"].lines.size(), 1u);
  EXPECT_EQ(hits["latin1.txt"].lines[0].line, 2u);
  EXPECT_EQ(hits["latin1.txt"].lines[0].text, latin.substr(0, latin.size() - 1));
  // Columns count from 0 while lines count from 1: "Le " takes columns 0 to 2.
  EXPECT_EQ(hits["latin1.txt"].lines[0].column, 3u);
  EXPECT_TRUE(hits.count("plain.md"));
  EXPECT_EQ(totals.binary, 1u);
  EXPECT_EQ(totals.too_large, 1u);
  // Counts files with hits, not files read: sjis.txt is readable but has no match for this query.
  EXPECT_EQ(totals.files, 3u);
  EXPECT_EQ(totals.matches, 3u);

  // Case ignored beyond ASCII, in a legacy file as in the others.
  auto upper = run(query("CR\xC3\x88ME"));  // CRÈME
  EXPECT_TRUE(upper.count("latin1.txt"));
  EXPECT_EQ(upper.size(), 1u);

  auto sjis = run(query("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));  // 日本語
  ASSERT_EQ(sjis.size(), 1u);
  EXPECT_EQ(sjis["sjis.txt"].encoding, "shift_jis");
  EXPECT_EQ(sjis["sjis.txt"].matches, 2u);
  ASSERT_EQ(sjis["sjis.txt"].lines[0].ranges.size(), 1u);
  // Three characters stand before the word and it is three long, so the range is 3 to 6, end not
  // included, in units of text and not of Shift_JIS bytes.
  EXPECT_EQ(sjis["sjis.txt"].lines[0].ranges[0], (std::pair<std::size_t, std::size_t>{3, 6}));
}

struct QueryCase {
  const char* name;
  SearchQuery query;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // in "\U0001F600 Foo foo food Foo.bar"
};

TEST_F(Search, QueryFormsMatchWhereThePageWouldPlaceThem) {
  // The emoji counts two UTF-16 units, as the page counts columns.
  file("a.txt", "\xF0\x9F\x98\x80 Foo foo food Foo.bar\n");
  // The emoji takes 0 and 1 and the space 2, so the first "Foo" is {3, 6} and "food" starts at 11.
  // Whole word drops {11, 14} because a "d" follows, but keeps {16, 19} because a dot ends a word.
  // The regex takes the "d" too, giving {11, 15}.
  const QueryCase cases[] = {
      {"ignoring case", query("foo"), {{3, 6}, {7, 10}, {11, 14}, {16, 19}}},
      {"with case", query("Foo", false, true), {{3, 6}, {16, 19}}},
      {"whole word", query("foo", false, false, true), {{3, 6}, {7, 10}, {16, 19}}},
      {"regex", query("fo+d?\\b", true), {{3, 6}, {7, 10}, {11, 15}, {16, 19}}},
      {"regex with case and words", query("F\\w+", true, true, true), {{3, 6}, {16, 19}}},
      {"regex dot", query("o\\.b", true), {{18, 21}}},
      {"empty matches are not hits", query("x*", true), {}},
  };
  for (const auto& c : cases) {
    auto hits = run(c.query);
    if (c.ranges.empty()) {
      EXPECT_TRUE(hits.empty()) << c.name;
      // The checks below read lines[0] and ranges.front(), which do not exist without a hit.
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.name;
    EXPECT_EQ(hits["a.txt"].lines[0].ranges, c.ranges) << c.name;
    EXPECT_EQ(hits["a.txt"].lines[0].column, c.ranges.front().first) << c.name;
  }

  // A letter whose other case is not ASCII still matches with case ignored.
  file("kelvin.txt", "at 300 \xE2\x84\xAA\n");  // the Kelvin sign
  EXPECT_TRUE(run(query("300 k")).count("kelvin.txt"));

  std::atomic<bool> stop{false};
  // An unclosed group and an empty pattern both come back as errors, not as searches that found
  // nothing.
  auto bad = search_folder(root_, query("(", true), stop, [](FileHits&&) {});
  EXPECT_FALSE(bad);
  EXPECT_FALSE(search_folder(root_, query(""), stop, [](FileHits&&) {}));
}

TEST_F(Search, GlobsAndSkippedPathsChooseTheFiles) {
  for (const char* rel : {"a.txt", "a.md", "src/b.txt", "src/gen/c.txt", "docs/d.md"}) file(rel, "needle\n");
  struct GlobCase {
    std::vector<std::string> include, exclude, skip;
    std::vector<std::string> found;
  };
  // Expected names are in sorted order because run answers a map. "*.md" has no slash and matches
  // at any depth, and excluding "gen" drops what is inside that folder. In the last case the
  // include leaves three files, the exclude removes src/gen/c.txt and the skip a.txt.
  const GlobCase cases[] = {
      {{}, {}, {}, {"a.md", "a.txt", "docs/d.md", "src/b.txt", "src/gen/c.txt"}},
      {{"*.md"}, {}, {}, {"a.md", "docs/d.md"}},
      {{"src/**"}, {}, {}, {"src/b.txt", "src/gen/c.txt"}},
      {{}, {"gen"}, {}, {"a.md", "a.txt", "docs/d.md", "src/b.txt"}},
      {{"*.txt"}, {"src/gen/"}, {"a.txt"}, {"src/b.txt"}},
  };
  for (const auto& c : cases) {
    SearchQuery q = query("needle");
    q.include = c.include;
    q.exclude = c.exclude;
    // Skip entries are full paths, unlike the globs, which are relative to the root.
    for (const auto& s : c.skip) q.skip.push_back(root_ + "/" + s);
    std::vector<std::string> found;
    for (const auto& [rel, hits] : run(q)) found.push_back(rel);
    EXPECT_EQ(found, c.found) << (c.include.empty() ? "" : c.include[0]);
  }
}

TEST_F(Search, StopsWhenAskedAndAtTheMatchLimit) {
  for (int i = 0; i < 200; ++i) file("f" + std::to_string(i) + ".txt", "x x x\n");
  std::atomic<bool> stop{false};
  int seen = 0;
  auto stopped = search_folder(root_, query("x"), stop, [&](FileHits&&) {
    ++seen;
    stop = true;
  });
  // Being stopped is still a success: the result holds totals, with a flag that says they are
  // partial.
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->stopped);
  // Files already being read on other threads may still come in; no more.
  EXPECT_LT(seen, 20);

  // A new flag is needed, as stop is still true from the first search.
  std::atomic<bool> go{false};
  SearchQuery few = query("x");
  few.match_limit = 7;
  auto limited = search_folder(root_, few, go, [](FileHits&&) {});
  ASSERT_TRUE(limited);
  EXPECT_TRUE(limited->limited);
  EXPECT_EQ(limited->matches, 7u);
  EXPECT_EQ(limited->files, 3u);  // 3 + 3 + the first of a third file's lines
}

}  // namespace
}  // namespace tolvane::folders
