#pragma once
// The desktop application: one GtkApplication with one main window holding
// the page's web view, the bridge between them, and the exit hand-shake.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "bridge/pending_open.hpp"
#include "store/store_file.hpp"

namespace tolvane::shell {

struct Identity {
  static constexpr const char* kProductName = "Tolvane";
  static constexpr const char* kVersion = "0.1.3";
  static constexpr const char* kIdentifier = "com.tolvane.app";
  static constexpr const char* kDescription = "Tolvane, a tiny code and Markdown editor";
};

struct Options {
  bool automation = false;  // let WebKitWebDriver drive the window
  bool automation_unique = false;  // stay single-instance under automation
};

class Application final : public bridge::Host {
 public:
  explicit Application(Options options);
  ~Application() override;

  int run(int argc, char** argv);

  // bridge::Host
  bridge::Json take_open_paths() override;
  Result<bridge::Json> show_main_window() override;
  void quit_app() override;
  void print_webview(bridge::Reply reply) override;
  void export_pdf(const std::string& path, bridge::Reply reply) override;
  void facility(const std::string& op, const bridge::Json& args, bridge::Reply reply) override;

  // Sends a host event to the page.
  void send_event(const std::string& name, const bridge::Json& payload);

  // The preferences record the page last stored (null before it has loaded them).
  bridge::Json stored_prefs() const;

  GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  WebKitWebView* view() const { return view_; }

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* cmdline, gpointer self);
  static void on_open(GApplication* app, GFile** files, int n, const char* hint, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_exit_signal(gpointer self);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_drag_data(GtkWidget* widget, GdkDragContext* context, int x, int y, GtkSelectionData* data,
                           guint info, guint time, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_query_end(GtkApplication* app, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_window_destroyed(GtkWidget* widget, gpointer self);

  void build_window(const std::vector<std::string>& args, const char* cwd);
  void request_exit();
  void set_window_background(const GdkRGBA& color);
  bool allow_navigation(const char* uri);
  void set_unsaved_work(bool unsaved);
  void update_logout_inhibit();
  void reload_after_crash();
  // The one place that ends the program; every exit path arrives here.
  void end_program();

  Options options_;
  GtkApplication* app_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::unique_ptr<store::StoreFile> store_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
  bridge::PendingOpen pending_;
  // Running until quit_app (or the automation session's close); from then
  // on Ending, until end_program has run once: Ended.
  enum class ExitState { Running, Ending, Ended };
  ExitState exit_state_ = ExitState::Running;
  std::atomic<bool> quitting_{false};
  guint end_source_ = 0;
  bool held_ = false;
  bool started_ = false;

  // The page's first document has been committed: from then on it is never
  // replaced, except by the host's own reload after a crash.
  bool page_committed_ = false;
  bool own_reload_ = false;
  gint64 reloaded_at_ = 0;  // monotonic, of the last reload after a crash

  bool unsaved_work_ = false;
  guint logout_cookie_ = 0;

  // A file drop that GTK has delivered and whose data was asked for.
  GdkDragContext* file_drop_ = nullptr;
};

}  // namespace tolvane::shell
