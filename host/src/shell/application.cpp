#include "shell/application.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "bridge/message.hpp"
#include "bundle/bundle.hpp"
#include "shell/dialogs.hpp"
#include "shell/menu_bar.hpp"
#include "shell/opener.hpp"
#include "shell/page_script.hpp"
#include "shell/print_export.hpp"
#include "shell/scheme.hpp"
#include "shell/window_sync.hpp"

namespace tolvane::shell {
namespace {

using bridge::Json;

constexpr const char* kNightBackground = "#15171c";

// Shown by the desktop session when it waits for us before logging out.
constexpr const char* kUnsavedWorkReason = "Documents have unsaved changes";

// A page that dies again this soon after the host brought it back would only
// die again: the host gives up instead of reloading in a loop.
constexpr gint64 kRecrashWindowUs = 15 * G_USEC_PER_SEC;

constexpr const char* kPageRestartedTitle = "Tolvane restarted its page";
constexpr const char* kPageRestarted =
    "The editor's page stopped unexpectedly and has been started again. Unsaved text is offered back from its "
    "last snapshot.";
constexpr const char* kPageFailedTitle = "Tolvane cannot go on";
constexpr const char* kPageFailed =
    "The editor's page stopped again right after it was started again, so Tolvane closes now. Unsaved text is "
    "offered back from its last snapshot at the next start.";

std::string app_data_folder() {
  g_autofree gchar* folder = g_build_filename(g_get_user_data_dir(), Identity::kIdentifier, nullptr);
  return folder;
}

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "Tolvane could not start: %s\n", what);
  std::exit(1);
}

std::string css_color(const GdkRGBA& c) {
  g_autofree gchar* text = gdk_rgba_to_string(&c);
  return text;
}

// Perceived lightness decides whether the menu bar needs light text.
bool is_dark(const GdkRGBA& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue < 0.5; }

// The application mark travels inside the page bundle, so the window has its
// icon even when the program is run from the build folder.
void set_window_icon(GtkWindow* window) {
  gtk_window_set_icon_name(window, Identity::kIdentifier);
  auto png = bundle::read_file("/tolvane.png");
  if (!png) return;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
}

// Reading or writing a large document takes seconds; done on the main loop
// it would stop the window from drawing and answering meanwhile. These run on
// one worker, one at a time and in order, so two writes of one file never
// overlap; the answer goes back to the page from the main loop.
// The job owns the message, so a document's text is not copied on its way.
struct FileJob {
  bridge::Dispatcher* dispatcher;
  bridge::Message message;
  bridge::Reply reply;
  std::optional<Result<Json>> result;
};

// A stat goes the same way, so that it can never overtake a write sent
// before it (it would see the new file before the page knows it saved it).
bool runs_on_worker(const std::string& name) {
  return name == "read_document" || name == "write_document" || name == "stat_document";
}

GThreadPool* file_pool = nullptr;

gboolean finish_file_job(gpointer data) {
  std::unique_ptr<FileJob> job(static_cast<FileJob*>(data));
  job->reply(std::move(*job->result));
  return G_SOURCE_REMOVE;
}

void run_file_job(gpointer data, gpointer) {
  auto* job = static_cast<FileJob*>(data);
  job->dispatcher->dispatch(job->message.name(), job->message.args(),
                            [job](Result<Json> r) { job->result.emplace(std::move(r)); });
  g_idle_add(finish_file_job, job);
}

void dispatch_on_worker(bridge::Dispatcher* dispatcher, bridge::Message message, bridge::Reply reply) {
  if (!file_pool) file_pool = g_thread_pool_new(run_file_job, nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(file_pool, new FileJob{dispatcher, std::move(message), std::move(reply), std::nullopt}, nullptr);
}

// The program must not end in the middle of a write (a file written in place
// would be left short): finish the file jobs already asked for first.
void finish_file_jobs() {
  if (!file_pool) return;
  g_thread_pool_free(file_pool, FALSE, TRUE);
  file_pool = nullptr;
}

}  // namespace

Application::Application(Options options) : options_(options) {}

Application::~Application() {
  if (file_drop_) g_object_unref(file_drop_);
  if (css_) g_object_unref(css_);
  if (app_) g_object_unref(app_);
}

int Application::run(int argc, char** argv) {
  store_ = std::make_unique<store::StoreFile>(app_data_folder());
  dispatcher_ = std::make_unique<bridge::Dispatcher>(*this, *store_);

  // A second launch hands its arguments to the running instance over D-Bus;
  // under automation every launch is its own instance.
  GApplicationFlags flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                                           G_APPLICATION_HANDLES_COMMAND_LINE);
  if (options_.automation && !options_.automation_unique) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_ = gtk_application_new(Identity::kIdentifier, flags);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  g_signal_connect(app_, "open", G_CALLBACK(on_open), this);
  if (g_signal_lookup("query-end", GTK_TYPE_APPLICATION)) {
    g_object_set(app_, "register-session", TRUE, nullptr);
    g_signal_connect(app_, "query-end", G_CALLBACK(on_query_end), this);
  }
  g_unix_signal_add(SIGTERM, on_exit_signal, this);
  g_unix_signal_add(SIGINT, on_exit_signal, this);
  g_set_application_name(Identity::kProductName);
  g_set_prgname("tolvane");
  return g_application_run(G_APPLICATION(app_), argc, argv);
}

int Application::on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* self = static_cast<Application*>(data);
  int argc = 0;
  g_auto(GStrv) argv = g_application_command_line_get_arguments(cmdline, &argc);
  std::vector<std::string> args(argv, argv + argc);
  // Names on a command line are relative to the folder it was typed in,
  // which for a second launch is not ours.
  g_autofree gchar* own_cwd = g_get_current_dir();
  const gchar* cwd = g_application_command_line_get_cwd(cmdline);
  if (!cwd) cwd = own_cwd;
  if (!self->started_) {
    self->build_window(args, cwd);
    return 0;
  }
  // A second launch: its files join the running instance; without files it
  // counts as the application being brought back.
  auto paths = bridge::paths_from_args(args, cwd);
  if (paths.empty()) {
    self->send_event("ne:resume", nullptr);
  } else {
    self->pending_.emit_open_files(paths, [self](const std::vector<std::string>& p) {
      self->dispatcher_->hand_over(Json(p));
      self->send_event("ne:open-files", Json(p));
    });
  }
  return 0;
}

void Application::on_open(GApplication*, GFile** files, int n, const char*, gpointer data) {
  auto* self = static_cast<Application*>(data);
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) {
    g_autofree gchar* path = g_file_get_path(files[i]);
    if (path && g_file_has_uri_scheme(files[i], "file")) {
      g_autofree gchar* text = g_filename_display_name(path);
      items.emplace_back(text);
    } else {
      g_autofree gchar* uri = g_file_get_uri(files[i]);
      items.emplace_back(uri);
    }
  }
  if (!self->started_) self->build_window({}, nullptr);
  self->pending_.emit_open_files(items, [self](const std::vector<std::string>& p) {
    self->dispatcher_->hand_over(Json(p));
    self->send_event("ne:open-files", Json(p));
  });
}

void Application::build_window(const std::vector<std::string>& args, const char* cwd) {
  started_ = true;
  g_application_hold(G_APPLICATION(app_));
  held_ = true;

  // The page keeps nothing in the web view's own storage (its preferences
  // are the host's store file), so WebKit need not create and fill data and
  // cache folders on the first start.
  context_ = webkit_web_context_new_ephemeral();
  register_page_scheme(context_);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (options_.automation) {
    record_served_paths(true);
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tolvane", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tolvane", G_CALLBACK(on_message), this);
  const char* allow[] = {"tolvane://app/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // A page of text and chrome gains nothing from GL compositing: without it
  // the processes take some 90 MB less, and the first start builds no GL
  // shader cache.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (g_getenv("TOLVANE_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  if (!view_) fatal("the web view could not be created");

  window_ = gtk_application_window_new(app_);
  if (!window_) fatal("the main window could not be created");
  gtk_window_set_title(GTK_WINDOW(window_), Identity::kProductName);
  restore_window_state(GTK_WINDOW(window_));
  GdkGeometry hints{};
  hints.min_width = 480;
  hints.min_height = 360;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_window_icon(GTK_WINDOW(window_));

  css_ = gtk_css_provider_new();
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Setup step 1: the window and its web view paint the dark first colour.
  GdkRGBA night;
  gdk_rgba_parse(&night, kNightBackground);
  set_window_background(night);
  webkit_web_view_set_background_color(view_, &night);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menubar = build_menu_bar(*this);
  if (!menubar) fatal("the application menu could not be built");
  gtk_box_pack_start(GTK_BOX(box), menubar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  install_menu_accelerators(GTK_WINDOW(window_), menubar);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroyed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), window_);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data), this);
  mirror_page_title(GTK_WINDOW(window_), view_);

  // Setup step 2: command-line files wait for the page to ask for them.
  if (cwd) pending_.queue(bridge::paths_from_args(args, cwd));

  webkit_web_view_load_uri(view_, kStartUrl);
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void Application::set_window_background(const GdkRGBA& color) {
  const std::string c = css_color(color);
  const char* fg = is_dark(color) ? "#d9dce3" : "#2a2722";
  g_autofree gchar* css = g_strdup_printf(
      "window.background, window.background > box { background-color: %s; }\n"
      "menubar { background-color: %s; color: %s; border: none; box-shadow: none; }\n"
      "menubar > menuitem { color: %s; }\n",
      c.c_str(), c.c_str(), fg, fg);
  gtk_css_provider_load_from_data(css_, css, -1, nullptr);
}

void Application::send_event(const std::string& name, const Json& payload) {
  if (!view_) return;
  const std::string script = "window.__TOLVANE__&&window.__TOLVANE__.__emit(" + Json(name).dump() + "," +
                             payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean Application::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer data) {
  auto* self = static_cast<Application*>(data);
  // Only the page loaded from the program itself may reach the host.
  if (!self->view_ || !is_page_uri(webkit_web_view_get_uri(self->view_))) {
    webkit_script_message_reply_return_error_message(reply, "the bridge is only open to the application's page");
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return TRUE;
  }
  g_autofree gchar* text = jsc_value_to_string(message);
  auto request = bridge::Message::parse(text);
  if (!request) {
    webkit_script_message_reply_return_error_message(reply, request.error().c_str());
    return TRUE;
  }
  JSCContext* context = jsc_value_get_context(message);
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  bridge::Reply answer = [context, reply](Result<Json> result) {
        if (result) {
          const std::string out = result->dump(-1, ' ', false, Json::error_handler_t::replace);
          JSCValue* value = jsc_value_new_string(context, out.c_str());
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
        } else {
          webkit_script_message_reply_return_error_message(reply, result.error().c_str());
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      };
  if (runs_on_worker(request->name()))
    dispatch_on_worker(self->dispatcher_.get(), std::move(*request), std::move(answer));
  else
    self->dispatcher_->dispatch(request->name(), request->args(), std::move(answer));
  return TRUE;
}

gboolean Application::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* self = static_cast<Application*>(data);
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->allow_navigation(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Nothing else loads inside the window: no other pages, no new windows.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

namespace {

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

}  // namespace

// The page holds the unsaved text, so once it is up nothing may replace it,
// its own origin included (a link in a rendered document, a script setting
// location): only moves to a fragment of the same document stay in place.
bool Application::allow_navigation(const char* uri) {
  if (!uri || !is_page_uri(uri)) return false;
  if (own_reload_) {
    own_reload_ = false;
    return true;
  }
  if (!page_committed_) return true;
  const char* current = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  const std::string_view next(uri);
  return current && next.find('#') != std::string_view::npos && without_fragment(next) == without_fragment(current);
}

void Application::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Application*>(data)->page_committed_ = true;
}

namespace {

std::vector<std::string> local_paths(char** uris) {
  std::vector<std::string> paths;
  for (char** u = uris; u && *u; ++u) {
    g_autofree gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (!path) continue;
    g_autofree gchar* text = g_filename_display_name(path);
    paths.emplace_back(text);
  }
  return paths;
}

bool offers_target(GdkDragContext* context, GdkAtom target) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == target) return true;
  return false;
}

}  // namespace

// WebKit asks for a drag's data already when it first passes over the view,
// so data arriving is no sign of a drop: files open on GTK's drop only. A
// drop of files is also kept from the page, whose editor would otherwise
// insert their URIs as text; other drags (text from another program) go to
// the page as they are.
gboolean Application::on_drag_drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer data) {
  auto* self = static_cast<Application*>(data);
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  if (!offers_target(context, uri_list)) return FALSE;
  if (self->file_drop_) g_object_unref(self->file_drop_);
  self->file_drop_ = GDK_DRAG_CONTEXT(g_object_ref(context));
  gtk_drag_get_data(widget, context, uri_list, time);
  return TRUE;
}

void Application::on_drag_data(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* data, guint,
                               guint time, gpointer self_ptr) {
  auto* self = static_cast<Application*>(self_ptr);
  if (context != self->file_drop_) return;  // WebKit looking at a drag that passes over
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  g_object_unref(self->file_drop_);
  self->file_drop_ = nullptr;
  g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
  const std::vector<std::string> paths = local_paths(uris);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty()) self->send_event("window:drop", Json(paths));
}

gboolean Application::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<Application*>(data);
  // Once quit_app has been called, the close button ends at once.
  if (self->exit_state_ != ExitState::Running) {
    self->end_program();
    return TRUE;
  }
  // The page decides: it closes its documents first, then calls quit_app.
  self->send_event("window:close-requested", nullptr);
  return TRUE;
}

void Application::on_window_destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<Application*>(data);
  self->window_ = nullptr;
  self->view_ = nullptr;
}

gboolean Application::on_exit_signal(gpointer data) {
  static_cast<Application*>(data)->request_exit();
  return G_SOURCE_CONTINUE;
}

void Application::on_query_end(GtkApplication*, gpointer data) { static_cast<Application*>(data)->request_exit(); }

void Application::request_exit() {
  switch (exit_state_) {
    case ExitState::Running:
      send_event("ne:exit-requested", nullptr);
      return;
    case ExitState::Ending:  // quit_app has been called: let it through now
      end_program();
      return;
    case ExitState::Ended:
      return;
  }
}

void Application::end_program() {
  if (exit_state_ == ExitState::Ended) return;
  exit_state_ = ExitState::Ended;
  quitting_.store(true);
  finish_file_jobs();
  if (end_source_) {
    g_source_remove(end_source_);
    end_source_ = 0;
  }
  update_logout_inhibit();
  if (window_) gtk_widget_destroy(window_);  // on_window_destroyed forgets it and the view
  if (!app_) std::exit(0);
  if (held_) {
    held_ = false;
    g_application_release(G_APPLICATION(app_));
  }
  g_application_quit(G_APPLICATION(app_));
}

void Application::set_unsaved_work(bool unsaved) {
  unsaved_work_ = unsaved;
  update_logout_inhibit();
}

// The desktop session waits (and tells the user why) while we hold this.
void Application::update_logout_inhibit() {
  const bool want = unsaved_work_ && exit_state_ == ExitState::Running && app_;
  if (want && logout_cookie_ == 0) {
    logout_cookie_ = gtk_application_inhibit(app_, window(), GTK_APPLICATION_INHIBIT_LOGOUT, kUnsavedWorkReason);
  } else if (!want && logout_cookie_ != 0) {
    gtk_application_uninhibit(app_, logout_cookie_);
    logout_cookie_ = 0;
  }
}

namespace {

GtkWidget* page_message(GtkWindow* parent, GtkMessageType type, const char* title, const char* text) {
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_OK, "%s", title);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), title);
  return box;
}

}  // namespace

// The page and every text in it live in the web process. When it dies the
// window would stay with nothing able to close it; instead the page starts
// again, and its start-up offers the snapshots of the unsaved documents.
void Application::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<Application*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->exit_state_ != ExitState::Running) return;
  const gint64 now = g_get_monotonic_time();
  if (self->reloaded_at_ != 0 && now - self->reloaded_at_ < kRecrashWindowUs) {
    self->quitting_.store(true);
    self->exit_state_ = ExitState::Ending;
    GtkWidget* box = page_message(self->window(), GTK_MESSAGE_ERROR, kPageFailedTitle, kPageFailed);
    gtk_window_set_modal(GTK_WINDOW(box), TRUE);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    self->end_program();
    return;
  }
  self->reloaded_at_ = now;
  self->reload_after_crash();
  GtkWidget* box = page_message(self->window(), GTK_MESSAGE_WARNING, kPageRestartedTitle, kPageRestarted);
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(box);
}

void Application::reload_after_crash() {
  if (!view_) return;
  own_reload_ = true;
  webkit_web_view_load_uri(view_, kStartUrl);
}

void Application::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tolvane");
  webkit_application_info_set_version(info, 0, 1, 3);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

WebKitWebView* Application::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Application*>(data)->view_;
}

void Application::on_view_close(WebKitWebView*, gpointer data) {
  // The page may not close its window: window.close() from a script would
  // end the program without asking about unsaved work. Only the end of an
  // automation session closes the view.
  auto* self = static_cast<Application*>(data);
  if (!self->options_.automation) return;
  self->end_program();
}

Json Application::stored_prefs() const {
  if (!store_) return nullptr;
  auto prefs = store_->call("get", Json{{"key", "prefs"}});
  return prefs ? *prefs : Json(nullptr);
}

Json Application::take_open_paths() { return Json(pending_.take_open_paths()); }

Result<Json> Application::show_main_window() {
  if (!window_) return fail("the main window is gone");
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
  return Json(nullptr);
}

void Application::quit_app() {
  if (exit_state_ != ExitState::Running) return;
  quitting_.exchange(true);
  exit_state_ = ExitState::Ending;
  // Let the reply reach the page before the window goes.
  end_source_ = g_idle_add(
      [](gpointer data) {
        auto* self = static_cast<Application*>(data);
        self->end_source_ = 0;
        self->end_program();
        return G_SOURCE_REMOVE;
      },
      this);
}

void Application::print_webview(bridge::Reply reply) {
  print_page(window_ ? GTK_WINDOW(window_) : nullptr, view_, std::move(reply));
}

void Application::export_pdf(const std::string& path, bridge::Reply reply) {
  export_page_pdf(view_, path, std::move(reply));
}

void Application::facility(const std::string& op, const Json& args, bridge::Reply reply) {
  if (op.rfind("dialog.", 0) == 0) return run_dialog(window_ ? GTK_WINDOW(window_) : nullptr, op, args, std::move(reply));
  if (op == "opener.openUrl") return open_url(window_ ? GTK_WINDOW(window_) : nullptr, args["url"].get<std::string>(), std::move(reply));
  if (op == "clipboard.writeText") {
    // The page's own clipboard needs a fresh user gesture, which a render
    // that loads its modules first has outlived.
    const std::string text = args["text"].get<std::string>();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
    return reply(Json(nullptr));
  }
  if (op == "opener.revealItemInDir") return reveal_item(args["path"].get<std::string>(), std::move(reply));
  if (op == "window.setBackgroundColor" || op == "webview.setBackgroundColor") {
    GdkRGBA color;
    const std::string text = args["color"].get<std::string>();
    if (!gdk_rgba_parse(&color, text.c_str())) return reply(fail("not a colour: " + text));
    if (op == "window.setBackgroundColor") {
      set_window_background(color);
      // The page paints its window on every theme change: GTK's own menus
      // and dialogs take the same side.
      follow_page_darkness(is_dark(color));
    }
    else if (view_) webkit_web_view_set_background_color(view_, &color);
    return reply(Json(nullptr));
  }
  if (op == "window.toggleMaximize") {
    if (!window_) return reply(fail("the main window is gone"));
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) gtk_window_unmaximize(GTK_WINDOW(window_));
    else gtk_window_maximize(GTK_WINDOW(window_));
    return reply(Json(nullptr));
  }
  if (op.rfind("window.", 0) == 0) {
    if (!window_) return reply(fail("the main window is gone"));
    GtkWindow* w = GTK_WINDOW(window_);
    if (op == "window.innerSize") {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      return reply(Json{{"width", width}, {"height", height}});
    }
    if (op == "window.title") return reply(Json(gtk_window_get_title(w) ? gtk_window_get_title(w) : ""));
    if (op == "window.isMaximized") return reply(Json(static_cast<bool>(gtk_window_is_maximized(w))));
    if (op == "window.isFocused") return reply(Json(static_cast<bool>(gtk_window_is_active(w))));
    if (op == "window.isFullscreen") {
      GdkWindow* gw = gtk_widget_get_window(window_);
      return reply(Json(gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN)));
    }
    if (op == "window.scaleFactor") return reply(Json(gtk_widget_get_scale_factor(window_)));
    if (op == "window.theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return reply(Json(dark ? "dark" : "light"));
    }
  }
  if (op == "automation.servedPaths") {
    if (!options_.automation) return reply(fail(op + " is not allowed: the page has no permission for it"));
    return reply(Json(served_paths()));
  }
  if (op == "app.getName") return reply(Json(Identity::kProductName));
  if (op == "app.getVersion") return reply(Json(Identity::kVersion));
  if (op == "app.getIdentifier") return reply(Json(Identity::kIdentifier));
  if (op == "app.setUnsavedWork") {
    set_unsaved_work(args["unsaved"].get<bool>());
    return reply(Json(nullptr));
  }
  if (op == "event.emit") {
    send_event(args["event"].get<std::string>(), args.value("payload", Json(nullptr)));
    return reply(Json(nullptr));
  }
  reply(fail(op + " is not allowed: the page has no permission for it"));
}

}  // namespace tolvane::shell
