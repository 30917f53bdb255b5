#pragma once
// The desktop application: one GtkApplication with one main window holding
// the page's view. This file holds the application's life: start-up, files
// handed in from outside, and the exit hand-shake (nothing ends the program
// until the page has closed its documents and called quit_app). The window,
// the page bridge and the page's facilities live in their own files.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "bridge/pending_open.hpp"
#include "shell/file_watch.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/identity.hpp"
#include "shell/main_window.hpp"
#include "shell/page_bridge.hpp"
#include "store/store_file.hpp"

namespace tolvane::shell {

struct Options {
  bool automation = false;         // let WebKitWebDriver drive the window
  bool automation_unique = false;  // stay single-instance under automation
};

class Application final : public bridge::Host, private PageOwner, private WindowOwner {
 public:
  explicit Application(Options options);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  int run(int argc, char** argv);

  // bridge::Host: the commands (application.cpp) ...
  bridge::Json take_open_paths() override;
  Result<bridge::Json> show_main_window() override;
  std::vector<std::string> font_families(const std::vector<std::string>& names) override;
  void quit_app() override;
  void print_webview(bridge::Reply reply) override;
  void export_pdf(const std::string& path, bridge::Reply reply) override;
  void export_with_pandoc(const std::string& path, const std::string& format, const std::string& text,
                          const std::string& folder, bridge::Reply reply) override;
  void cancel_export() override;
  // ... and the page's facilities (window_facilities.cpp).
  void message_box(const bridge::MessageBox& box, bridge::Reply reply) override;
  void file_chooser(const bridge::FileChooser& chooser, bridge::Reply reply) override;
  void open_url(const std::string& url, bridge::Reply reply) override;
  void reveal_item(const std::string& path, bridge::Reply reply) override;
  Status write_clipboard(const std::string& text, bool html) override;
  void read_clipboard_picture(bridge::Reply reply) override;
  Status set_window_background(const std::string& color) override;
  Status set_view_background(const std::string& color) override;
  Status toggle_maximize() override;
  Result<bridge::Json> window_query(bridge::WindowQuery query) override;
  bridge::AppIdentity identity() const override;
  void set_unsaved_work(bool unsaved) override;
  void watch_documents(const std::vector<std::string>& paths) override;
  Result<bridge::Json> served_paths() override;
  void set_menu_checks(const bridge::Json& checks) override;
  Result<bridge::Json> menu_checks() override;
  Result<bridge::Json> menu_labels() override;

  // Sends a host event to the page.
  void send_event(const std::string& name, const bridge::Json& payload) override;

  // The preferences record the page last stored (null before it has loaded them).
  bridge::Json stored_prefs() const;

  GtkWindow* window() const { return window_ ? window_->window() : nullptr; }
  WebKitWebView* view() const { return page_ ? page_->view() : nullptr; }

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* cmdline, gpointer self);
  static void on_open(GApplication* app, GFile** files, int n, const char* hint, gpointer self);
  static gboolean on_exit_signal(gpointer self);
  static void on_query_end(GtkApplication* app, gpointer self);

  // PageOwner
  void page_crashed() override;
  void page_closed() override;
  void page_loaded() override;
  // WindowOwner
  void window_close_requested() override;
  void files_dropped(const std::vector<std::string>& paths) override;

  void build_window(const std::vector<std::string>& args, const char* cwd);
  void open_files(const std::vector<std::string>& paths);
  void request_exit();
  void update_logout_inhibit();
  // The one place that ends the program; every exit path arrives here.
  void end_program();

  Options options_;
  GObjectPtr<GtkApplication> app_;
  std::unique_ptr<store::StoreFile> store_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
  // Declared after the dispatcher they call into, so they go first.
  std::unique_ptr<PageBridge> page_;
  std::unique_ptr<MainWindow> window_;
  GtkWidget* menubar_ = nullptr;  // the window's, alive as long as it
  bridge::PendingOpen pending_;
  std::unique_ptr<FileWatch> watch_;
  // Running until quit_app (or the automation session's close); from then
  // on Ending, until end_program has run once: Ended.
  enum class ExitState { Running, Ending, Ended };
  ExitState exit_state_ = ExitState::Running;
  guint end_source_ = 0;
  guint signal_sources_[2] = {0, 0};
  bool held_ = false;
  bool started_ = false;

  gint64 reloaded_at_ = 0;  // monotonic, of the last reload after a crash

  bool unsaved_work_ = false;
  guint logout_cookie_ = 0;
};

}  // namespace tolvane::shell
