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

  void build_window(const std::vector<std::string>& args);
  void request_exit();
  void set_window_background(const GdkRGBA& color);
  void finish_quit();

  Options options_;
  GtkApplication* app_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::unique_ptr<store::StoreFile> store_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
  bridge::PendingOpen pending_;
  std::atomic<bool> quitting_{false};
  bool started_ = false;
};

}  // namespace tolvane::shell
