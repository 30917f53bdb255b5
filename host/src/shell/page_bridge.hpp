#pragma once
// The page's web view and the bridge into it. The page is served from the
// program itself; only that page may call the host, nothing may navigate
// the view away from it, and host events reach it as script calls.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/dispatcher.hpp"
#include "shell/document_channel.hpp"
#include "shell/gobject_ptr.hpp"

namespace tolvane::shell {

// What the page's side reports to the application that owns it.
class PageOwner {
 public:
  // The web process ended without being asked to.
  virtual void page_crashed() = 0;
  // The view's own close request (the end of an automation session).
  virtual void page_closed() = 0;
  // The start document and its files have loaded; the page's scripts now
  // run for a while without asking the host anything.
  virtual void page_loaded() = 0;

 protected:
  ~PageOwner() = default;
};

class PageBridge {
 public:
  // automation: WebKitWebDriver may drive the view (never on by default).
  PageBridge(bool automation, bridge::Dispatcher& dispatcher, PageOwner& owner);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The view, until the window holding it is destroyed; null from then on.
  WebKitWebView* view() const { return alive_ ? view_.get() : nullptr; }

  // Loads the page's start document.
  void load();
  // Loads it again after its web process died; the navigation policy lets
  // this one reload through.
  void reload_after_crash();
  // Sends a host event to the page.
  void send_event(const std::string& name, const bridge::Json& payload);
  void set_background(const GdkRGBA& color);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_view_destroyed(GtkWidget* widget, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

  bool allow_navigation(const char* uri);

  bridge::Dispatcher& dispatcher_;
  PageOwner& owner_;
  // The scheme's handler refers to it: kept until the context is gone.
  DocumentChannel channel_;
  // Destroyed in reverse: the view before the context it was made in.
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitAutomationSession> session_;
  GObjectPtr<WebKitWebView> view_;  // our own reference; the window holds another
  bool alive_ = false;

  // The page's first document has been committed: from then on it is never
  // replaced, except by the host's own reload after a crash.
  bool page_committed_ = false;
  bool own_reload_ = false;
  // The spell checker is switched on once, soon after the first load.
  guint spelling_source_ = 0;
  bool first_load_finished_ = false;
};

}  // namespace tolvane::shell
