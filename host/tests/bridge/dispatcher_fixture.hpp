// The dispatcher over a real store file in a temporary folder, with the
// window shell recorded: the fixture of the dispatcher's tests and of the
// documents folder's, which is reached through it as the page reaches it.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "store/store_file.hpp"

namespace fs = std::filesystem;
using tolvane::Result;
using tolvane::bridge::Dispatcher;
using tolvane::bridge::Json;

// Records which window-shell operations were reached. The window shell is
// the one collaborator a unit test cannot run; everything else here is real.
struct RecordingHost : tolvane::bridge::Host {
  // One entry per call, in call order, so a test can compare the whole list and see both what was
  // reached and what was not.
  std::vector<std::string> calls;
  Json open_paths = Json::array();
  // What the open dialog answers; null unless a test sets it first.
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
    // The reply is called before the method returns, here and in the other operations that take
    // one; DispatcherTest::call depends on that.
    r(Json(nullptr));
  }
  void export_pdf(const std::string& p, tolvane::bridge::Reply r) override {
    calls.push_back("export_pdf:" + p);
    r(Json(nullptr));
  }
  void export_with_pandoc(const std::string& p, const std::string& f, const std::string&, const std::string&,
                          tolvane::bridge::Reply r) override {
    // Format first, then path; the last two strings are left out of the entry, so a test cannot
    // check them here.
    calls.push_back("export_with_pandoc:" + f + ":" + p);
    r(Json(nullptr));
  }
  void cancel_export() override { calls.push_back("cancel_export"); }
  void message_box(const tolvane::bridge::MessageBox&, tolvane::bridge::Reply r) override {
    record("dialog.message", r);
  }
  void file_chooser(const tolvane::bridge::FileChooser& c, tolvane::bridge::Reply r) override {
    calls.push_back(c.save ? "dialog.save" : "dialog.open");
    // A save dialog answers null whatever picked holds; picked reaches open dialogs only.
    r(c.save ? Json(nullptr) : picked);
  }
  void open_url(const std::string&, tolvane::bridge::Reply r) override { record("opener.openUrl", r); }
  void reveal_item(const std::string&, tolvane::bridge::Reply r) override { record("opener.revealItemInDir", r); }
  std::vector<std::string> clipboard;
  // Grows together with clipboard: the same index in both is the same write.
  std::vector<bool> clipboard_html;
  tolvane::Status write_clipboard(const std::string& text, bool html) override {
    clipboard.push_back(text);
    clipboard_html.push_back(html);
    return done("clipboard.writeText");
  }
  void read_clipboard_picture(tolvane::bridge::Reply r) override { record("clipboard.readPicture", r); }
  tolvane::Status set_window_background(const std::string&) override { return done("window.setBackgroundColor"); }
  tolvane::Status set_view_background(const std::string&) override { return done("webview.setBackgroundColor"); }
  tolvane::Status toggle_maximize() override { return done("window.toggleMaximize"); }
  Result<Json> window_query(tolvane::bridge::WindowQuery) override {
    calls.push_back("window query");
    return Json(nullptr);
  }
  std::vector<std::string> font_families(const std::vector<std::string>& names) override {
    calls.push_back("fonts.available");
    // Answers the list it was asked about, so every family counts as installed.
    return names;
  }
  tolvane::bridge::AppIdentity identity() const override { return {"Tolvane", "0.1.3", "com.tolvane.app"}; }
  void set_unsaved_work(bool) override { calls.push_back("app.setUnsavedWork"); }
  void set_menu_checks(const Json&) override { calls.push_back("menu.setChecks"); }
  Result<Json> menu_checks() override {
    calls.push_back("automation.menuChecks");
    return Json::object();
  }
  Result<Json> menu_labels() override {
    calls.push_back("automation.menuLabels");
    return Json::array();
  }
  void watch_documents(const std::vector<std::string>& paths) override {
    calls.push_back("watch_documents");
    // Replaces the former list, so watched holds what the last call passed.
    watched = paths;
  }
  std::vector<std::string> watched;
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
    // The process id and the test's name keep test programs that run side by side out of each
    // other's folders. remove_all then clears what an interrupted run with the same id may have
    // left.
    dir = fs::temp_directory_path() / ("dispatcher-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    store = std::make_unique<tolvane::store::StoreFile>(dir.string());
    dispatcher = std::make_unique<Dispatcher>(host, *store);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Turns the dispatcher's callback into a return value. The lambda refers to the local out, so
  // this suits only commands that answer before dispatch returns.
  Result<Json> call(const std::string& name, const Json& args) {
    std::optional<Result<Json>> out;
    dispatcher->dispatch(name, args, [&](Result<Json> r) { out.emplace(std::move(r)); });
    // ASSERT_TRUE returns without a value and cannot stand in a function that returns one. The
    // miss is recorded here, and the next line hands the caller a failed result in place of an
    // empty optional.
    EXPECT_TRUE(out.has_value()) << name << " did not answer";
    return out ? std::move(*out) : Result<Json>(tolvane::fail("no answer"));
  }

  fs::path dir;
  RecordingHost host;
  std::unique_ptr<tolvane::store::StoreFile> store;
  // Declared last and so destroyed first, before the store and host it was built over.
  std::unique_ptr<Dispatcher> dispatcher;
};
