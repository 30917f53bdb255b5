// The bridge's dispatcher: names outside its tables and malformed arguments
// are refused before any host code runs; document commands reach real files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dispatcher_fixture.hpp"

namespace {

TEST_F(DispatcherTest, RefusesBeforeReachingTheHost) {
  struct Case {
    const char* name;
    Json args;
    // Compared as a whole, so a change of wording in the dispatcher has to be made here too.
    const char* error;
  };
  // A plain name outside the tables is an unknown command, while a dotted one such as
  // store.frobnicate is refused for lack of permission. A null argument counts as missing, as
  // picked_name's `uri` shows; one of the wrong type gets its own message.
  const std::vector<Case> cases = {
      {"delete_everything", Json::object(), "unknown command: delete_everything"},
      {"read_document", Json::object(), "invalid arguments for read_document: missing `path`"},
      {"read_document", Json{{"path", 1}}, "invalid arguments for read_document: `path` must be a string"},
      {"read_document", Json::array(), "invalid arguments for read_document: expected an object"},
      {"write_document", Json{{"path", "x"}, {"content", "y"}, {"encoding", "utf-8"}},
       "invalid arguments for write_document: missing `eol`"},
      {"write_document", Json{{"path", "x"}, {"content", false}, {"encoding", "utf-8"}, {"eol", "lf"}},
       "invalid arguments for write_document: `content` must be a string"},
      {"export_pdf", Json::object(), "invalid arguments for export_pdf: missing `path`"},
      {"picked_name", Json{{"uri", nullptr}}, "invalid arguments for picked_name: missing `uri`"},
      {"window.close", Json::object(), "window.close is not allowed: the page has no permission for it"},
      {"window.setTitle", Json{{"title", "x"}}, "window.setTitle is not allowed: the page has no permission for it"},
      {"opener.openUrl", Json::object(), "invalid arguments for opener.openUrl: missing `url`"},
      {"dialog.message", Json{{"message", 3}}, "invalid arguments for dialog.message: `message` must be a string"},
      {"store.load", Json::object(), "invalid arguments for store.load: missing `name`"},
      {"store.load", Json{{"name", 3}}, "invalid arguments for store.load: `name` must be a string"},
      {"store.get", Json::object(), "invalid arguments for store.get: missing `key`"},
      {"store.get", Json{{"key", 1}}, "invalid arguments for store.get: `key` must be a string"},
      {"store.set", Json{{"key", "k"}}, "invalid arguments for store.set: missing `value`"},
      {"store.frobnicate", Json::object(), "store.frobnicate is not allowed: the page has no permission for it"},
  };
  for (const Case& c : cases) {
    auto r = call(c.name, c.args);
    // ASSERT, because the next line reads the error, which only a failed result has.
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  // Checked once after the loop: one host call by any of the cases would leave an entry.
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(DispatcherTest, RoutesEachCommandToItsOwner) {
  // Null does for the arguments of a command that takes none; the empty array is the recording
  // host's default open_paths.
  EXPECT_EQ(*call("take_open_paths", nullptr), Json::array());
  EXPECT_EQ(*call("show_main_window", Json::object()), Json(nullptr));
  EXPECT_EQ(*call("export_pdf", Json{{"path", "/tmp/a.pdf"}}), Json(nullptr));
  EXPECT_EQ(*call("opener.openUrl", Json{{"url", "https://example.org"}}), Json(nullptr));
  EXPECT_EQ(*call("picked_name", Json{{"uri", "content://a/b"}}), (Json{{"name", nullptr}, {"mimeType", nullptr}}));
  // picked_name is absent from the list: it was answered, with both fields null, without the
  // window shell.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"take_open_paths", "show_main_window", "export_pdf:/tmp/a.pdf",
                                                  "opener.openUrl"}));
}

// A long text comes in pieces; the clipboard changes once, when it is whole,
// and pieces a stopped copy left behind are not part of the next one.
TEST_F(DispatcherTest, ClipboardTakesALongTextInPieces) {
  // The flags are left out when false, so this also checks that a missing `more` or `continued`
  // reads as false.
  const auto piece = [&](const char* text, bool more, bool continued) {
    Json args{{"text", text}};
    if (more) args["more"] = true;
    if (continued) args["continued"] = true;
    EXPECT_TRUE(call("clipboard.writeText", args).ok()) << text;
  };
  piece("whole", false, false);
  // Held back because of `more`; "b" is added to it, and "</a>", which has no `more`, completes
  // the text and writes "<a>b</a>" in one go.
  piece("<a>", true, false);
  piece("b", true, true);
  piece("</a>", false, true);
  EXPECT_EQ(host.clipboard, (std::vector<std::string>{"whole", "<a>b</a>"}));

  // Stopped after two pieces; the page lets go of them.
  piece("stale ", true, false);
  piece("stale ", true, true);
  // Not continued, so it drops the stale text, and `more` keeps the empty text from being written
  // over the clipboard.
  piece("", true, false);
  piece("<p>", true, false);
  piece("</p>", false, true);
  // A copy stopped without a word: the next one's first piece starts afresh.
  piece("left ", true, false);
  piece("fresh", false, false);
  // Four writes from nine pieces; neither "stale " nor "left " shows up in them.
  EXPECT_EQ(host.clipboard, (std::vector<std::string>{"whole", "<a>b</a>", "<p></p>", "fresh"}));

  auto refused = call("clipboard.writeText", Json{{"text", "x"}, {"more", "yes"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "invalid arguments for clipboard.writeText: `more` must be a boolean");
  // Still the four writes from above: the refused piece changed nothing.
  EXPECT_EQ(host.clipboard.size(), 4u);

  // An HTML copy says so on its last piece, which is the one that writes.
  piece("<p>", true, false);
  EXPECT_TRUE(call("clipboard.writeText", Json{{"text", "</p>"}, {"continued", true}, {"html", true}}).ok());
  EXPECT_EQ(host.clipboard.back(), "<p></p>");
  // One flag per write. The first four came from pieces without `html`, which reads as false.
  EXPECT_EQ(host.clipboard_html, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(DispatcherTest, DocumentCommandsWorkOnRealFiles) {
  const std::string path = (dir / "a.txt").string();
  // With crlf the line feed is written as two bytes, so the three characters of "x\ny" make the
  // size of 4 expected below.
  auto w = call("write_document", Json{{"path", path}, {"content", "x\ny"}, {"encoding", "utf-8"}, {"eol", "crlf"}});
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_TRUE((*w)["mtimeMs"].is_number_integer());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // mtimeMs is compared with itself, so for the time only the integer check above counts; dev and
  // ino are held against the file system's own answer.
  EXPECT_EQ(*w, (Json{{"mtimeMs", (*w)["mtimeMs"]}, {"dev", st.st_dev}, {"ino", st.st_ino}, {"size", 4}}));
  auto r = call("read_document", Json{{"path", path}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The text comes back with a plain line feed and the line ending reported apart in `eol`. The
  // time must equal the one the write answered, since a later write may pass that answer as its
  // expectation.
  EXPECT_EQ(*r, (Json{{"content", "x\ny"},
                      {"encoding", "utf-8"},
                      {"eol", "crlf"},
                      {"size", 4},
                      {"mtimeMs", (*w)["mtimeMs"]},
                      {"dev", st.st_dev},
                      {"ino", st.st_ino},
                      {"writable", true}}));
  // A file that is not there is an answer with null fields, not a failure.
  auto s = call("stat_document", Json{{"path", (dir / "none").string()}});
  EXPECT_EQ(*s, (Json{{"exists", false}, {"mtimeMs", nullptr}, {"size", nullptr}, {"dev", nullptr}, {"ino", nullptr}}));
  auto here = call("stat_document", Json{{"path", path}});
  EXPECT_EQ((*here)["ino"], st.st_ino);
}

TEST_F(DispatcherTest, APictureIsSavedFromItsDataOrASourceAndNeverOverAFile) {
  // Not created here: the first save has to make the folder.
  const std::string folder = (dir / "assets").string();
  auto first = call("picture.save", Json{{"folder", folder}, {"name", "n.png"}, {"data", "iVBORw0K"}});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, (Json{{"name", "n.png"}}));
  // The source is the very file that holds the wanted name, so the copy must take the next free
  // one, with the number before the extension.
  auto copy = call("picture.save", Json{{"folder", folder}, {"name", "n.png"}, {"source", folder + "/n.png"}});
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(*copy, (Json{{"name", "n-2.png"}}));
  // Neither data nor source, both at once, data that does not decode, and a name that leads out of
  // the folder.
  const std::pair<Json, std::string> refused[] = {
      {Json{{"folder", folder}, {"name", "n.png"}}, "a picture needs either data or a source"},
      {Json{{"folder", folder}, {"name", "n.png"}, {"data", "AA=="}, {"source", "/x"}},
       "a picture needs either data or a source"},
      {Json{{"folder", folder}, {"name", "n.png"}, {"data", "not base64!"}}, "the picture's data is not base64"},
      {Json{{"folder", folder}, {"name", "../n.png"}, {"data", "AA=="}}, "a picture's name must be a plain file name"},
  };
  for (const auto& [args, text] : refused) {
    auto r = call("picture.save", args);
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_EQ(r.error(), text);
  }
  // n.png and n-2.png only: the refused calls added nothing to the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);
}

TEST_F(DispatcherTest, AWriteWithAnExpectationReplacesOnlyTheFileItNames) {
  const std::string path = (dir / "a.txt").string();
  const auto write = [&](const char* text, Json expected) {
    Json args{{"path", path}, {"content", text}, {"encoding", "utf-8"}, {"eol", "lf"}};
    // A discarded value stands for "leave the argument out". Null would not do, being a JSON value
    // that would be sent.
    if (!expected.is_discarded()) args["expected"] = expected;
    return call("write_document", args);
  };
  const Json none = Json(Json::value_t::discarded);
  // Opens the file anew at each call, so it shows what the latest write left there.
  const auto on_disk = [&] {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  // "absent": no file may be there.
  auto first = write("one", "absent");
  ASSERT_TRUE(first.ok()) << first.error();
  // The first write made the file, so "absent" no longer holds.
  EXPECT_EQ(write("two", "absent").error(), "the file changed on disk since it was last read or written");
  // The identity a write answered is the one the next write expects.
  auto second = write("two", *first);
  ASSERT_TRUE(second.ok()) << second.error();
  // The second write made *first out of date. "one" and "two" are both three bytes long, so size
  // cannot tell them apart; the other fields of the identity must.
  EXPECT_EQ(write("three", *first).error(), "the file changed on disk since it was last read or written");
  EXPECT_EQ(on_disk(), "two");
  // Without one, anything is replaced (Save As, Overwrite).
  ASSERT_TRUE(write("four", none).ok());
  EXPECT_EQ(on_disk(), "four");
  // A string other than "absent", an object that lacks three of the numbers, and a negative size.
  // Each is refused as malformed, with a different message from that of a file that changed.
  for (const Json& bad : {Json("x"), Json{{"dev", 1}}, Json{{"dev", 1}, {"ino", 2}, {"size", -3}, {"mtimeMs", 4}}})
    EXPECT_EQ(write("five", bad).error(),
              "expected must be \"absent\" or an object of the numbers dev, ino, size and mtimeMs");
  EXPECT_EQ(on_disk(), "four");
}

// The question a save asks comes from this answer: why the encoding cannot
// hold the text, and which ones can.
TEST_F(DispatcherTest, CheckEncodingSaysWhatCanHoldTheText) {
  // Windows-1252 has both the accented letter and the euro sign, and the answer then carries no
  // reason or list.
  auto holds = call("check_encoding", Json{{"content", "caf\u00e9 \u20ac"}, {"encoding", "windows-1252"}});
  ASSERT_TRUE(holds.ok()) << holds.error();
  EXPECT_EQ(*holds, (Json{{"holds", true}}));
  auto euro = call("check_encoding", Json{{"content", "caf\u00e9\n\u20ac"}, {"encoding", "iso-8859-1"}});
  ASSERT_TRUE(euro.ok()) << euro.error();
  // JSON arrays compare in order, so the order of the fitting encodings is checked too.
  EXPECT_EQ(
      *euro,
      (Json{{"holds", false},
            {"reason", "the text has characters that ISO-8859-1 cannot hold, the first \u201c\u20ac\u201d on line 2"},
            {"fitting", {"windows-1252", "iso-8859-15", "windows-1250"}}}));
  // Latin-9 is another name for ISO-8859-15, yet this spelling fails as unsupported instead of
  // answering that the text does not fit.
  auto unknown = call("check_encoding", Json{{"content", "a"}, {"encoding", "latin-9"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unsupported encoding: latin-9");
}

TEST_F(DispatcherTest, StoreOperationsReachTheStoreFile) {
  // Must come first: the other store operations need a loaded store. The folder is new, so the
  // store starts empty.
  ASSERT_TRUE(call("store.load", Json{{"name", "prefs.json"}}).ok());
  ASSERT_TRUE(call("store.set", Json{{"key", "prefs"}, {"value", 1}}).ok());
  // A null value is stored (an empty snapshot slot), not taken as missing.
  ASSERT_TRUE(call("store.set", Json{{"key", "snap:0"}, {"value", nullptr}}).ok());
  ASSERT_TRUE(call("store.delete", Json{{"key", "snap:0"}}).ok());
  // Set and delete change memory only; this is what creates the file read below.
  ASSERT_TRUE(call("store.save", nullptr).ok());
  std::ifstream in(dir / "prefs.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Only "prefs" is left, in the store's written form: two-space indent and no final line feed.
  EXPECT_EQ(text, "{\n  \"prefs\": 1\n}");
  EXPECT_FALSE(call("store.drop", Json::object()).ok());
}

}  // namespace
