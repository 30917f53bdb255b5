// The bridge's dispatcher: names outside its tables and malformed arguments
// are refused before any host code runs; document commands reach real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "store/store_file.hpp"

namespace fs = std::filesystem;
using tolvane::Result;
using tolvane::bridge::Dispatcher;
using tolvane::bridge::Json;

namespace {

// Records which window-shell operations were reached. The window shell is
// the one collaborator a unit test cannot run; everything else here is real.
struct RecordingHost : tolvane::bridge::Host {
  // Holds the calls in the order they arrived, so a test can compare the whole list at once. Each
  // entry is the operation's name; export_pdf also appends its path, as in
  // "export_pdf:/tmp/a.pdf", which proves the argument got through.
  std::vector<std::string> calls;
  Json take_open_paths() override { calls.push_back("take_open_paths"); return Json::array(); }
  Result<Json> show_main_window() override { calls.push_back("show_main_window"); return Json(nullptr); }
  void quit_app() override { calls.push_back("quit_app"); }
  // The reply runs before this returns, as in the other overrides that take one; the fixture's
  // call() relies on an immediate answer.
  void print_webview(tolvane::bridge::Reply r) override { calls.push_back("print_webview"); r(Json(nullptr)); }
  void export_pdf(const std::string& p, tolvane::bridge::Reply r) override {
    calls.push_back("export_pdf:" + p);
    r(Json(nullptr));
  }
  // One entry point serves many operations, so the name passed in is recorded and the arguments
  // are dropped.
  void facility(const std::string& op, const Json&, tolvane::bridge::Reply r) override {
    calls.push_back(op);
    r(Json(nullptr));
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep parallel runs out of each other's folder, and
  // remove_all clears what a killed run with the same id may have left. The store must exist
  // before the dispatcher, which is built on it.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dispatcher-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    store = std::make_unique<tolvane::store::StoreFile>(dir.string());
    dispatcher = std::make_unique<Dispatcher>(host, *store);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Turns the callback style into a plain return value. The lambda writes to a local by reference,
  // so the answer has to come before dispatch returns. If none comes, the test is marked failed
  // and a failed Result stands in, so the empty optional is not dereferenced.
  Result<Json> call(const std::string& name, const Json& args) {
    std::optional<Result<Json>> out;
    dispatcher->dispatch(name, args, [&](Result<Json> r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out.has_value()) << name << " did not answer";
    return out ? std::move(*out) : Result<Json>(tolvane::fail("no answer"));
  }

  // Members are destroyed in reverse order: the dispatcher goes before the store and the host it
  // was built from.
  fs::path dir;
  RecordingHost host;
  std::unique_ptr<tolvane::store::StoreFile> store;
  std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(DispatcherTest, RefusesBeforeReachingTheHost) {
  struct Case {
    const char* name;
    Json args;
    const char* error;
  };
  // The texts tell the refusals apart: a name not known at all, a known name the page may not use,
  // and bad arguments. A null `uri` counts as missing, while a number for `path` is a wrong type.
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
      {"fs.readFile", Json{{"path", "/etc/passwd"}}, "fs.readFile is not allowed: the page has no permission for it"},
      {"opener.openUrl", Json::object(), "invalid arguments for opener.openUrl: missing `url`"},
      {"dialog.message", Json{{"message", 3}}, "invalid arguments for dialog.message: `message` must be a string"},
  };
  for (const Case& c : cases) {
    auto r = call(c.name, c.args);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  // Checked once after the loop, so a single case that slipped through to the host fails the test.
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(DispatcherTest, RoutesEachCommandToItsOwner) {
  EXPECT_EQ(*call("take_open_paths", nullptr), Json::array());
  EXPECT_EQ(*call("show_main_window", Json::object()), Json(nullptr));
  EXPECT_EQ(*call("export_pdf", Json{{"path", "/tmp/a.pdf"}}), Json(nullptr));
  EXPECT_EQ(*call("opener.openUrl", Json{{"url", "https://example.org"}}), Json(nullptr));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*call("picked_name", Json{{"uri", "content://a/b"}}), (Json{{"name", nullptr}, {"mimeType", nullptr}}));
  // picked_name is absent from the list because it was answered without the host.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"take_open_paths", "show_main_window", "export_pdf:/tmp/a.pdf",
                                                   "opener.openUrl"}));
}

TEST_F(DispatcherTest, DocumentCommandsWorkOnRealFiles) {
  const std::string path = (dir / "a.txt").string();
  // With crlf the three characters of "x\ny" become four bytes on disk, x CR LF y. Hence the size
  // of 4 below, while the content reads back with its single line feed.
  auto w = call("write_document", Json{{"path", path}, {"content", "x\ny"}, {"encoding", "utf-8"}, {"eol", "crlf"}});
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_TRUE((*w)["mtimeMs"].is_number_integer());
  auto r = call("read_document", Json{{"path", path}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, (Json{{"content", "x\ny"}, {"encoding", "utf-8"}, {"eol", "crlf"}, {"size", 4},
                      {"mtimeMs", (*w)["mtimeMs"]}, {"writable", true}}));
  // A missing file is a successful answer with nulls, not an error.
  auto s = call("stat_document", Json{{"path", (dir / "none").string()}});
  EXPECT_EQ(*s, (Json{{"exists", false}, {"mtimeMs", nullptr}, {"size", nullptr}}));
}

TEST_F(DispatcherTest, StoreOperationsReachTheStoreFile) {
  // Only load names the file; set and save carry no name, so they depend on this step coming
  // first.
  ASSERT_TRUE(call("store.load", Json{{"name", "prefs.json"}}).ok());
  ASSERT_TRUE(call("store.set", Json{{"key", "prefs"}, {"value", 1}}).ok());
  ASSERT_TRUE(call("store.save", nullptr).ok());
  std::ifstream in(dir / "prefs.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Read from disk rather than through the store, this pins the exact layout: two spaces of indent
  // and no newline at the end.
  EXPECT_EQ(text, "{\n  \"prefs\": 1\n}");
  EXPECT_FALSE(call("store.drop", Json::object()).ok());
}

}  // namespace
