// The document channel's route: who may use it, GET reads and POST writes,
// and the same answers and failure texts as the bridge's document commands,
// on real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "bridge/document_route.hpp"
#include "documents/document_file.hpp"

namespace fs = std::filesystem;
using tolvane::fail;
using tolvane::Result;
using tolvane::bridge::answer_document_request;
using tolvane::bridge::DocumentAnswer;
using tolvane::bridge::DocumentRequest;

namespace {

// Has the shape the ChannelKey test at the end requires of a generated key: 64 lower-case hex
// digits.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kRefused = "the document channel is only open to the application's page";
// A byte order mark, then a, CR, LF and b at two bytes each. The length is passed because the text
// contains NUL bytes, at which a plain literal would end.
const std::string kUtf16BeCrlf("\xFE\xFF\0a\0\r\0\n\0b", 10);

// Calls the route directly, with no web view: from_page builds a valid request, a test alters what
// it is about, and answer runs it while noting whether and how the body was asked for.
class DocumentRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char tmpl[] = "/tmp/tolvane-route-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // No value means the file cannot be opened, which keeps a missing file apart from an empty one.
  std::optional<std::string> on_disk(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A request as the page's script sends it, for a file in the folder.
  DocumentRequest from_page(const std::string& method, const std::string& name) const {
    DocumentRequest r;
    r.method = method;
    r.query = "path=" + encoded(path(name));
    r.key = kKey;
    r.from_page = true;
    return r;
  }

  // Answers the request; the body, when asked for, is `body`.
  DocumentAnswer answer(const DocumentRequest& r, const std::string& body = "") {
    // Hands over the whole body whatever limit is asked for, so a text that is too long does reach
    // the route and has to be refused there.
    return answer_document_request(r, kKey, [&](std::size_t limit) -> Result<std::string> {
      ++body_reads;
      asked_limit = limit;
      return body;
    });
  }

  static std::string encoded(const std::string& raw) {
    std::string out;
    // Unsigned, because isalnum does not accept negative values and the shift has to give an index
    // from 0 to 15. The byte 0xC3 becomes "%C3", so "ä" in UTF-8 is sent as "%C3%A4".
    for (unsigned char c : raw) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
        out.push_back(static_cast<char>(c));
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += {'%', kHex[c >> 4], kHex[c & 15]};
      }
    }
    return out;
  }

  fs::path dir_;
  // Zero means the route settled the request without touching its body. The framework builds a new
  // fixture for each test, so the count starts afresh.
  int body_reads = 0;
  std::size_t asked_limit = 0;
};

// Indexing the map with an absent header gives an empty string and inserts it, so the tests check
// for absence with contains.
std::map<std::string, std::string> headers_of(const DocumentAnswer& a) { return {a.headers.begin(), a.headers.end()}; }

TEST_F(DocumentRoute, GetAnswersTheDecodedTextWithTheFileFactsAsHeaders) {
  // The letter outside ASCII and the space both travel percent-encoded, so the route has to decode
  // the name to find the file.
  put("ä b.txt", kUtf16BeCrlf);
  const DocumentAnswer a = answer(from_page("GET", "ä b.txt"));
  ASSERT_EQ(a.status, 200) << a.body;
  // The mark is gone and CR LF has become one line feed. The size header below still counts the
  // file's 10 bytes, not the 3 of this text.
  EXPECT_EQ(a.body, "a\nb");
  auto h = headers_of(a);
  EXPECT_EQ(h["Tolvane-Encoding"], "utf-16be");
  EXPECT_EQ(h["Tolvane-Eol"], "crlf");
  EXPECT_EQ(h["Tolvane-Size"], "10");
  EXPECT_EQ(h["Tolvane-Writable"], "true");
  // The expected time comes from reading the same untouched file directly, so the header is
  // checked against a real value.
  auto read = tolvane::documents::read_document(path("ä b.txt"));
  ASSERT_TRUE(read);
  EXPECT_EQ(h["Tolvane-Mtime"], std::to_string(read->mtime_ms));
  EXPECT_EQ(body_reads, 0);
}

TEST_F(DocumentRoute, AHeadFirstReadAnswersALargeFilesHeadAndASmallFileWhole) {
  std::string large;
  for (int n = 0; large.size() <= tolvane::documents::kHeadFrom; ++n) large += "line " + std::to_string(n) + "\r\n";
  put("large.txt", large);
  put("small.txt", kUtf16BeCrlf);
  DocumentRequest r = from_page("GET", "large.txt");
  r.head = true;
  const DocumentAnswer head = answer(r);
  ASSERT_EQ(head.status, 200) << head.body;
  EXPECT_TRUE(head.head);
  EXPECT_EQ(headers_of(head), (std::map<std::string, std::string>{{"Tolvane-Encoding", "utf-8"},
                                                                  {"Tolvane-Part", "head"},
                                                                  {"Tolvane-Size", std::to_string(large.size())}}));
  EXPECT_EQ(head.body.substr(0, 14), "line 0\nline 1\n");
  // Asked for in a legacy encoding, a large file has no head: it is read whole.
  r.encoding = "windows-1252";
  const DocumentAnswer legacy = answer(r);
  EXPECT_FALSE(legacy.head);
  const auto lines = static_cast<std::size_t>(std::count(large.begin(), large.end(), '\n'));
  EXPECT_EQ(legacy.body.size(), large.size() - lines);
  EXPECT_EQ(headers_of(legacy)["Tolvane-Eol"], "crlf");

  DocumentRequest small = from_page("GET", "small.txt");
  small.head = true;
  const DocumentAnswer whole = answer(small);
  EXPECT_FALSE(whole.head);
  EXPECT_EQ(whole.body, "a\nb");
  EXPECT_EQ(headers_of(whole), headers_of(answer(from_page("GET", "small.txt"))));

  // The key and the sender are checked first, as for any read.
  r.encoding.reset();
  r.key = "wrong";
  EXPECT_EQ(answer(r).status, 403);
}

TEST_F(DocumentRoute, PostWritesTheTextInTheGivenFormAndAnswersTheNewTime) {
  put("doc.txt", "old\n");
  DocumentRequest r = from_page("POST", "doc.txt");
  // The form on disk comes from the request: the old file was plain UTF-8 with line feeds, and the
  // new one is the 10 bytes of kUtf16BeCrlf.
  r.encoding = "utf-16be";
  r.eol = "crlf";
  const DocumentAnswer a = answer(r, "a\nb");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(on_disk("doc.txt"), kUtf16BeCrlf);
  // Looked up after the write, so the header has to carry the new file's time and not the replaced
  // one's.
  auto stat = tolvane::documents::stat_document(path("doc.txt"));
  EXPECT_EQ(headers_of(a)["Tolvane-Mtime"], std::to_string(*stat->mtime_ms));
  // The body is asked for one byte past the limit, so an oversized text is seen.
  EXPECT_EQ(asked_limit, tolvane::documents::kSizeLimit + 1);
}

// A read answers the file's identity; a write sent with it as its
// expectation replaces only that file, and answers the new one's.
TEST_F(DocumentRoute, AWriteExpectingTheFileReadReplacesOnlyThatFile) {
  put("doc.txt", "old\n");
  DocumentAnswer read = answer(from_page("GET", "doc.txt"), "");
  ASSERT_EQ(read.status, 200) << read.body;
  auto h = headers_of(read);
  const auto expect = [&](std::map<std::string, std::string>& from) {
    return from["Tolvane-Dev"] + ":" + from["Tolvane-Ino"] + ":" + from["Tolvane-Size"] + ":" + from["Tolvane-Mtime"];
  };
  DocumentRequest w = from_page("POST", "doc.txt");
  w.encoding = "utf-8";
  w.eol = "lf";
  w.expected = expect(h);
  DocumentAnswer first = answer(w, "mine\n");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(on_disk("doc.txt"), "mine\n");
  // The same expectation again: the file is the one just written, not that one.
  DocumentAnswer stale = answer(w, "again\n");
  EXPECT_EQ(stale.status, 422);
  EXPECT_EQ(stale.body, "the file changed on disk since it was last read or written");
  auto written = headers_of(first);
  w.expected = expect(written);
  EXPECT_EQ(answer(w, "again\n").status, 200);
  EXPECT_EQ(on_disk("doc.txt"), "again\n");
  for (const char* bad : {"", "1:2:3", "1:2:3:x", "present"}) {
    w.expected = bad;
    const DocumentAnswer refused = answer(w, "never\n");
    EXPECT_EQ(refused.status, 400) << bad;
  }
  EXPECT_EQ(on_disk("doc.txt"), "again\n");
}

// A read that names an encoding reads the file in it; what a save would
// change (a text that is not the file's bytes, mixed line breaks) is said in
// headers that an ordinary file's answer does not carry.
TEST_F(DocumentRoute, GetReadsInANamedEncodingAndSaysWhatASaveWouldChange) {
  put("cyr.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n");  // KOI8-R
  put("mixed.txt", "a\r\nb\nc\r\n");
  put("plain.txt", "a\nb\n");
  // Each Cyrillic letter is a single byte in this file: six letters and a line feed, read
  // correctly only because the request names the encoding.
  DocumentRequest koi8 = from_page("GET", "cyr.txt");
  koi8.encoding = "koi8-r";
  const DocumentAnswer a = answer(koi8);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.body, "\u041f\u0440\u0438\u0432\u0435\u0442\n");
  EXPECT_EQ(headers_of(a)["Tolvane-Encoding"], "koi8-r");
  EXPECT_FALSE(headers_of(a).contains("Tolvane-Exact"));

  // 0xF0 opens a four-byte UTF-8 sequence, but 0xD2 cannot continue one. With the encoding named,
  // the file is still answered, and the header says that the text does not stand for its exact
  // bytes.
  DocumentRequest as_utf8 = from_page("GET", "cyr.txt");
  as_utf8.encoding = "utf-8";
  EXPECT_EQ(headers_of(answer(as_utf8))["Tolvane-Exact"], "false");

  // Two CR LF breaks and one bare line feed. The file does not tell a majority rule from a
  // first-break rule, as both give crlf here.
  auto mixed = headers_of(answer(from_page("GET", "mixed.txt")));
  EXPECT_EQ(mixed["Tolvane-Mixed-Eol"], "true");
  EXPECT_EQ(mixed["Tolvane-Eol"], "crlf");
  auto plain = headers_of(answer(from_page("GET", "plain.txt")));
  EXPECT_FALSE(plain.contains("Tolvane-Mixed-Eol"));
  EXPECT_FALSE(plain.contains("Tolvane-Exact"));

  // A name the reader does not support is refused, not replaced by a guess from the bytes.
  DocumentRequest unknown = from_page("GET", "cyr.txt");
  unknown.encoding = "cp1251";
  EXPECT_EQ(answer(unknown).status, 422);
  EXPECT_EQ(body_reads, 0);
}

// Every refusal of the sender comes before the body is read or a file touched.
TEST_F(DocumentRoute, RefusesAnySenderButThePageWithItsKey) {
  // Each change breaks one thing in an otherwise valid request. The functions capture nothing,
  // which is what lets them be stored as plain function pointers.
  struct Row {
    const char* what;
    void (*change)(DocumentRequest&);
  };
  // The shortened key matches the real one in all of its 63 characters, so a comparison that
  // stopped at the shorter length would let it through.
  const Row rows[] = {
      {"no key (an image or a link)", [](DocumentRequest& r) { r.key.reset(); }},
      {"a wrong key", [](DocumentRequest& r) { r.key = std::string(64, '0'); }},
      {"the key cut short", [](DocumentRequest& r) { r.key = r.key->substr(0, 63); }},
      {"another web view or page", [](DocumentRequest& r) { r.from_page = false; }},
  };
  put("doc.txt", "kept\n");
  for (const char* method : {"GET", "POST"}) {
    for (const Row& row : rows) {
      DocumentRequest r = from_page(method, "doc.txt");
      // Filled in so that the POST is complete: the refusal can then come only from the sender
      // check, not from a missing argument.
      r.encoding = "utf-8";
      r.eol = "lf";
      row.change(r);
      const DocumentAnswer a = answer(r, "written");
      EXPECT_EQ(a.status, 403) << method << ": " << row.what;
      EXPECT_EQ(a.body, kRefused) << method << ": " << row.what;
    }
  }
  // A host without a key of its own refuses even a request carrying an empty one.
  DocumentRequest r = from_page("GET", "doc.txt");
  r.key = "";
  // Called directly because answer would pass kKey as the host's key. This body reader is not
  // counted, so the check below speaks for the eight requests of the loop.
  EXPECT_EQ(answer_document_request(r, "", [](std::size_t) -> Result<std::string> { return std::string(); }).status,
            403);
  EXPECT_EQ(body_reads, 0);
  EXPECT_EQ(on_disk("doc.txt"), "kept\n");
}

TEST_F(DocumentRoute, GetNeverWritesAndOtherMethodsDoNothing) {
  put("doc.txt", "kept\n");
  // Carries everything a write needs except the method, and the answer is still the file's old
  // text.
  DocumentRequest get = from_page("GET", "doc.txt");
  get.encoding = "utf-8";
  get.eol = "lf";
  EXPECT_EQ(answer(get, "written").body, "kept\n");
  // The lower-case "get" is among them: method names are matched with their case.
  for (const char* method : {"PUT", "DELETE", "HEAD", "OPTIONS", "get"}) {
    const DocumentAnswer a = answer(from_page(method, "doc.txt"), "written");
    EXPECT_EQ(a.status, 405) << method;
    EXPECT_EQ(a.body, "the document channel reads with GET and writes with POST") << method;
  }
  EXPECT_EQ(body_reads, 0);
  EXPECT_EQ(on_disk("doc.txt"), "kept\n");
}

// The failure texts are the bridge commands' own, word for word.
TEST_F(DocumentRoute, ReadFailuresAreTheReadCommandsTexts) {
  struct Row {
    const char* name;
    std::optional<std::string> bytes;  // none: no such file
    const char* text;
  };
  // Strings with a NUL inside are given their length, or "a\0b" would end after the a. The second
  // row is a UTF-16 little-endian mark followed by half a unit, so it cannot be decoded in full.
  const Row rows[] = {
      {"nul.bin", std::string("a\0b", 3), "file contains NUL bytes, refusing to open it as text"},
      {"bad.txt", std::string("\xFF\xFE\x00", 3), "file is not valid UTF-8 or UTF-16 text"},
      {"dump.sql", std::string("PGDMP..."),
       "this is a PostgreSQL custom-format dump, not plain SQL. Export it with pg_dump --format=plain and open that "
       "file"},
      {"missing.txt", std::nullopt, "file error: No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    if (row.bytes) put(row.name, *row.bytes);
    const DocumentAnswer a = answer(from_page("GET", row.name));
    EXPECT_EQ(a.status, 422) << row.name;
    EXPECT_EQ(a.body, row.text) << row.name;
  }
  // Over the limit, without being read.
  ASSERT_EQ(::truncate((put("big.txt", ""), path("big.txt")).c_str(), tolvane::documents::kSizeLimit + 1), 0);
  EXPECT_EQ(answer(from_page("GET", "big.txt")).body, "document is over the 100 MB limit");
}

TEST_F(DocumentRoute, WriteFailuresAreTheWriteCommandsTextsAndLeaveTheFileAlone) {
  struct Row {
    const char* what;
    std::optional<std::string> encoding, eol;
    std::string body;
    int status;
    std::string text;
  };
  // Names have to match exactly, capitals included, and the encoding is judged before the line
  // ending. An unsupported value gives 422, a missing one 400. The last row is a single byte over
  // the limit.
  const Row rows[] = {
      {"encoding in capitals", "UTF-8", "lf", "x", 422,
       "unsupported encoding: unknown variant `UTF-8`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`"},
      {"both wrong: the encoding is named", "latin1", "cr", "x", 422,
       "unsupported encoding: unknown variant `latin1`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`"},
      {"unknown line ending", "utf-8", "CRLF", "x", 422,
       "unsupported line ending: unknown variant `CRLF`, expected `lf` or `crlf`"},
      {"no encoding", std::nullopt, "lf", "x", 400, "invalid arguments for write_document: missing `encoding`"},
      {"no line ending", "utf-8", std::nullopt, "x", 400, "invalid arguments for write_document: missing `eol`"},
      {"a text over the limit", "utf-8", "lf", std::string(tolvane::documents::kSizeLimit + 1, 'a'), 422,
       "document is over the 100 MB limit"},
  };
  // One file serves every row and is compared once after the loop, so a write by any of them would
  // show.
  put("doc.txt", "kept\n");
  for (const Row& row : rows) {
    DocumentRequest r = from_page("POST", "doc.txt");
    r.encoding = row.encoding;
    r.eol = row.eol;
    const DocumentAnswer a = answer(r, row.body);
    EXPECT_EQ(a.status, row.status) << row.what;
    EXPECT_EQ(a.body, row.text) << row.what;
  }
  EXPECT_EQ(on_disk("doc.txt"), "kept\n");

  // A body that cannot be taken in is reported, and nothing is written.
  DocumentRequest r = from_page("POST", "doc.txt");
  r.encoding = "utf-8";
  r.eol = "lf";
  // The reader's own failure text becomes the answer's body, with 400 and not the 422 of a
  // document failure.
  const DocumentAnswer a =
      answer_document_request(r, kKey, [](std::size_t) -> Result<std::string> { return fail("stream broke"); });
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.body, "stream broke");
  EXPECT_EQ(on_disk("doc.txt"), "kept\n");
  // A folder that does not exist: the system's text, nothing created.
  DocumentRequest lost = from_page("POST", "no/such/doc.txt");
  lost.encoding = "utf-8";
  lost.eol = "lf";
  EXPECT_EQ(answer(lost, "x").body, "file error: No such file or directory (os error 2)");
}

TEST_F(DocumentRoute, ThePathComesFromTheQueryPercentDecoded) {
  struct Row {
    const char* query;
    int status;
    const char* text;
  };
  // A broken escape counts as a `path` of the wrong kind, not as a missing one: "%zz" has no hex
  // digits and "%4" ends too early. "%00" is a valid escape, so that path is decoded and fails
  // later, as a file error with 422.
  const Row rows[] = {
      {"", 400, "invalid arguments for read_document: missing `path`"},
      {"other=1", 400, "invalid arguments for read_document: missing `path`"},
      {"path=%zz", 400, "invalid arguments for read_document: `path` must be a string"},
      {"path=%4", 400, "invalid arguments for read_document: `path` must be a string"},
      // A NUL inside a path is refused as the read command refuses it.
      {"path=%2Ftmp%00x", 422, "file error: Invalid argument (os error 22)"},
  };
  for (const Row& row : rows) {
    DocumentRequest r = from_page("GET", "x");
    // Replaces the query from_page built, so the name "x" given there plays no part.
    r.query = row.query;
    const DocumentAnswer a = answer(r);
    EXPECT_EQ(a.status, row.status) << row.query;
    EXPECT_EQ(a.body, row.text) << row.query;
  }
  // "+" is a plus, not a space; other parameters are ignored.
  put("a+b.txt", "plus\n");
  DocumentRequest r = from_page("GET", "x");
  // The plus is added after encoding, because encoded would turn it into "%2B" and the test would
  // no longer show how a bare one is read.
  r.query = "v=2&path=" + encoded(path("a")) + "+b.txt";
  EXPECT_EQ(answer(r).body, "plus\n");
}

// A plain test without the fixture, since making a key needs no folder.
TEST(ChannelKey, IsSixtyFourHexDigitsAndNewEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 4; ++i) {
    const std::string key = tolvane::bridge::make_channel_key();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    keys.insert(key);
  }
  // A set keeps equal strings once, so four entries mean four different keys.
  EXPECT_EQ(keys.size(), 4u);
}

}  // namespace
