// The bridge's dispatcher: names outside its tables and malformed arguments
// are refused before any host code runs; document commands reach real files.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
  std::vector<std::string> calls;
  Json open_paths = Json::array();
  Json picked = nullptr;
  Json take_open_paths() override {
    calls.push_back("take_open_paths");
    return open_paths;
  }
  Result<Json> show_main_window() override {
    calls.push_back("show_main_window");
    return Json(nullptr);
  }
  void quit_app() override { calls.push_back("quit_app"); }
  void print_webview(tolvane::bridge::Reply r) override {
    calls.push_back("print_webview");
    r(Json(nullptr));
  }
  void export_pdf(const std::string& p, tolvane::bridge::Reply r) override {
    calls.push_back("export_pdf:" + p);
    r(Json(nullptr));
  }
  void message_box(const tolvane::bridge::MessageBox&, tolvane::bridge::Reply r) override {
    record("dialog.message", r);
  }
  void file_chooser(const tolvane::bridge::FileChooser& c, tolvane::bridge::Reply r) override {
    calls.push_back(c.save ? "dialog.save" : "dialog.open");
    r(c.save ? Json(nullptr) : picked);
  }
  void open_url(const std::string&, tolvane::bridge::Reply r) override { record("opener.openUrl", r); }
  void reveal_item(const std::string&, tolvane::bridge::Reply r) override { record("opener.revealItemInDir", r); }
  tolvane::Status write_clipboard(const std::string&) override { return done("clipboard.writeText"); }
  tolvane::Status set_window_background(const std::string&) override { return done("window.setBackgroundColor"); }
  tolvane::Status set_view_background(const std::string&) override { return done("webview.setBackgroundColor"); }
  tolvane::Status toggle_maximize() override { return done("window.toggleMaximize"); }
  Result<Json> window_query(tolvane::bridge::WindowQuery) override {
    calls.push_back("window query");
    return Json(nullptr);
  }
  tolvane::bridge::AppIdentity identity() const override { return {"Tolvane", "0.1.3", "com.tolvane.app"}; }
  void set_unsaved_work(bool) override { calls.push_back("app.setUnsavedWork"); }
  void send_event(const std::string&, const Json&) override { calls.push_back("event.emit"); }
  Result<Json> served_paths() override {
    calls.push_back("automation.servedPaths");
    return Json::array();
  }

  void record(const char* op, const tolvane::bridge::Reply& r) {
    calls.push_back(op);
    r(Json(nullptr));
  }
  tolvane::Status done(const char* op) {
    calls.push_back(op);
    return tolvane::Done{};
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dispatcher-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    store = std::make_unique<tolvane::store::StoreFile>(dir.string());
    dispatcher = std::make_unique<Dispatcher>(host, *store);
  }
  void TearDown() override { fs::remove_all(dir); }

  Result<Json> call(const std::string& name, const Json& args) {
    std::optional<Result<Json>> out;
    dispatcher->dispatch(name, args, [&](Result<Json> r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out.has_value()) << name << " did not answer";
    return out ? std::move(*out) : Result<Json>(tolvane::fail("no answer"));
  }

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
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(DispatcherTest, RoutesEachCommandToItsOwner) {
  EXPECT_EQ(*call("take_open_paths", nullptr), Json::array());
  EXPECT_EQ(*call("show_main_window", Json::object()), Json(nullptr));
  EXPECT_EQ(*call("export_pdf", Json{{"path", "/tmp/a.pdf"}}), Json(nullptr));
  EXPECT_EQ(*call("opener.openUrl", Json{{"url", "https://example.org"}}), Json(nullptr));
  EXPECT_EQ(*call("picked_name", Json{{"uri", "content://a/b"}}), (Json{{"name", nullptr}, {"mimeType", nullptr}}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"take_open_paths", "show_main_window", "export_pdf:/tmp/a.pdf",
                                                  "opener.openUrl"}));
}

TEST_F(DispatcherTest, DocumentCommandsWorkOnRealFiles) {
  const std::string path = (dir / "a.txt").string();
  auto w = call("write_document", Json{{"path", path}, {"content", "x\ny"}, {"encoding", "utf-8"}, {"eol", "crlf"}});
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_TRUE((*w)["mtimeMs"].is_number_integer());
  auto r = call("read_document", Json{{"path", path}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, (Json{{"content", "x\ny"},
                      {"encoding", "utf-8"},
                      {"eol", "crlf"},
                      {"size", 4},
                      {"mtimeMs", (*w)["mtimeMs"]},
                      {"writable", true}}));
  auto s = call("stat_document", Json{{"path", (dir / "none").string()}});
  EXPECT_EQ(*s, (Json{{"exists", false}, {"mtimeMs", nullptr}, {"size", nullptr}}));
}

TEST_F(DispatcherTest, StoreOperationsReachTheStoreFile) {
  ASSERT_TRUE(call("store.load", Json{{"name", "prefs.json"}}).ok());
  ASSERT_TRUE(call("store.set", Json{{"key", "prefs"}, {"value", 1}}).ok());
  // A null value is stored (an empty snapshot slot), not taken as missing.
  ASSERT_TRUE(call("store.set", Json{{"key", "snap:0"}, {"value", nullptr}}).ok());
  ASSERT_TRUE(call("store.delete", Json{{"key", "snap:0"}}).ok());
  ASSERT_TRUE(call("store.save", nullptr).ok());
  std::ifstream in(dir / "prefs.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{\n  \"prefs\": 1\n}");
  EXPECT_FALSE(call("store.drop", Json::object()).ok());
}

// The documents folder of phone-sized pages: every path is checked after
// `..` and symbolic links are resolved; only files the user handed over may
// be read from outside it.
TEST_F(DispatcherTest, DocumentsFolderRefusesEveryPathOutsideIt) {
  const fs::path docs = dir / "documents";
  ASSERT_EQ(*call("path.documentDir", nullptr), Json(docs.string()));
  ASSERT_TRUE(call("fs.mkdir", Json{{"path", docs.string()}, {"recursive", true}}).ok());
  std::ofstream(dir / "secret.txt") << "secret";
  std::ofstream(docs / "inside.md") << "# inside";
  fs::create_symlink(dir, docs / "escape");
  fs::create_symlink(dir / "planted.txt", docs / "dangling");
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(dir / "elsewhere" / "nowhere", docs / "deadlink-dir");

  const std::string outside = "is outside the documents folder " + docs.string();
  const std::vector<std::pair<std::string, Json>> refused = {
      {"fs.readDir", Json{{"path", dir.string()}}},
      {"fs.exists", Json{{"path", (docs / ".." / "secret.txt").string()}}},
      {"fs.readFile", Json{{"path", "/etc/passwd"}}},
      {"fs.readFile", Json{{"path", (docs / "escape" / "secret.txt").string()}}},
      {"fs.readFile", Json{{"path", (docs / "sub" / ".." / ".." / "secret.txt").string()}}},
      {"fs.writeFile", Json{{"path", (docs / "dangling").string()}, {"data", {104, 105}}}},
      {"fs.mkdir", Json{{"path", (docs / "deadlink-dir" / "x").string()}, {"recursive", true}}},
      {"fs.copyFile", Json{{"fromPath", (dir / "secret.txt").string()}, {"toPath", (docs / "copy.txt").string()}}},
      {"fs.copyFile", Json{{"fromPath", (docs / "inside.md").string()}, {"toPath", (dir / "out.md").string()}}},
      {"fs.mkdir", Json{{"path", dir.string()}}},
  };
  for (const auto& [op, args] : refused) {
    auto r = call(op, args);
    ASSERT_FALSE(r.ok()) << op << " " << args.dump();
    EXPECT_NE(r.error().find(outside), std::string::npos) << r.error();
  }
  auto relative = call("fs.exists", Json{{"path", "documents/inside.md"}});
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error(), "fs.exists refused: documents/inside.md is not an absolute path");
  EXPECT_FALSE(fs::exists(dir / "planted.txt"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "nowhere"));
  EXPECT_FALSE(fs::exists(docs / "copy.txt"));
  EXPECT_FALSE(fs::exists(dir / "out.md"));
}

TEST_F(DispatcherTest, DocumentsFolderCopiesInWhatTheUserHandedOver) {
  const fs::path docs = dir / "documents";
  const fs::path picked = dir / "picked.md";
  const fs::path opened = dir / "opened.txt";
  std::ofstream(picked) << "picked";
  std::ofstream(opened) << "opened";
  host.picked = picked.string();
  host.open_paths = Json::array({opened.string()});
  ASSERT_EQ(*call("dialog.open", Json::object()), Json(picked.string()));
  ASSERT_EQ(*call("take_open_paths", nullptr), host.open_paths);

  ASSERT_TRUE(call("fs.mkdir", Json{{"path", docs.string()}, {"recursive", true}}).ok());
  EXPECT_EQ(*call("fs.exists", Json{{"path", (docs / "picked.md").string()}}), Json(false));
  for (const auto& [from, to] : {std::pair{picked, docs / "picked.md"}, std::pair{opened, docs / "opened.txt"}}) {
    auto r = call("fs.copyFile", Json{{"fromPath", from.string()}, {"toPath", to.string()}});
    ASSERT_TRUE(r.ok()) << r.error();
  }
  auto again = call("fs.copyFile", Json{{"fromPath", picked.string()}, {"toPath", (docs / "opened.txt").string()}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "fs.copyFile failed: " + (docs / "opened.txt").string() + " already exists");

  auto listed = call("fs.readDir", Json{{"path", docs.string()}});
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0]["name"], "opened.txt");
  EXPECT_EQ((*listed)[1],
            (Json{{"name", "picked.md"}, {"isFile", true}, {"isDirectory", false}, {"isSymlink", false}}));
  EXPECT_EQ(*call("fs.readFile", Json{{"path", (docs / "opened.txt").string()}}), Json({111, 112, 101, 110, 101, 100}));
  ASSERT_TRUE(call("fs.writeFile", Json{{"path", (docs / "new.md").string()}, {"data", {104, 105}}}).ok());
  EXPECT_EQ(*call("fs.readFile", Json{{"path", (docs / "new.md").string()}}), Json({104, 105}));
  EXPECT_EQ(*call("path.join", Json{{"paths", {docs.string(), "new.md"}}}), Json((docs / "new.md").string()));
}

// fs.writeFile makes new files only, of byte values only: the data arrives
// as JSON text, where anything else is refused before a file is made, and a
// name already taken (by a file, or a link to one) is refused untouched.
TEST_F(DispatcherTest, DocumentsFolderWritesOnlyNewFilesOfBytes) {
  const fs::path docs = dir / "documents";
  ASSERT_TRUE(call("fs.mkdir", Json{{"path", docs.string()}, {"recursive", true}}).ok());
  const auto write = [&](const fs::path& p, const char* data) {
    return call("fs.writeFile", Json{{"path", p.string()}, {"data", Json::parse(data)}});
  };
  for (const char* data :
       {"[4294967361]", "[-1]", "[256]", "[65.5]", "[1e2]", "[\"65\"]", "[true]", "[null]", "[[65]]"}) {
    auto r = write(docs / "bad.bin", data);
    ASSERT_FALSE(r.ok()) << data;
    EXPECT_EQ(r.error(), "invalid arguments for fs.writeFile: `data` must hold byte values") << data;
    EXPECT_FALSE(fs::exists(docs / "bad.bin")) << data;
  }
  ASSERT_TRUE(write(docs / "good.bin", "[0, 65, 255]").ok());
  EXPECT_EQ(*call("fs.readFile", Json{{"path", (docs / "good.bin").string()}}), Json({0, 65, 255}));

  std::ofstream(docs / "taken.md") << "kept";
  fs::create_symlink(docs / "taken.md", docs / "link.md");
  for (const fs::path& p : {docs / "taken.md", docs / "link.md"}) {
    auto r = write(p, "[104, 105]");
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.error(), "fs.writeFile failed: " + p.string() + " already exists");
  }
  std::ifstream in(docs / "taken.md");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "kept");
  EXPECT_TRUE(fs::is_symlink(docs / "link.md"));

  // A write that fails part way (a full disk) leaves no part of a file.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path small = docs / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  auto full =
      call("fs.writeFile", Json{{"path", (small / "big.bin").string()}, {"data", Json(std::vector<int>(100000, 65))}});
  const bool left = fs::exists(small / "big.bin");
  ::umount2(small.c_str(), MNT_DETACH);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "fs.writeFile failed: " + (small / "big.bin").string() + ": No space left on device");
  EXPECT_FALSE(left);
}

}  // namespace
