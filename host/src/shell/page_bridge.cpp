#include "shell/page_bridge.hpp"

#include "shell/translation.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/document_route.hpp"
#include "bridge/message.hpp"
#include "bridge/spelling_languages.hpp"
#include "extension/handover.hpp"
#include "shell/assistive_technology.hpp"
#include "shell/file_jobs.hpp"
#include "shell/identity.hpp"
#include "shell/page_script.hpp"
#include "shell/scheme.hpp"

namespace tolvane::shell {
namespace {

using bridge::Json;

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

// The page extension's folder: beside the program when it runs from the
// build tree, else where the installation put it, relative to the program.
// Empty when neither holds it: the page then takes documents by the scheme.
std::string extension_folder() {
  g_autofree gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  if (!self) return {};
  g_autofree gchar* dir = g_path_get_dirname(self);
  for (const char* relative : {handover::kFolder, TOLVANE_INSTALLED_EXTENSIONS}) {
    g_autofree gchar* folder = g_build_filename(dir, relative, nullptr);
    g_autofree gchar* module = g_build_filename(folder, "libtolvane_page.so", nullptr);
    if (g_file_test(module, G_FILE_TEST_IS_REGULAR)) return folder;
  }
  return {};
}

// A reply to the page, kept until the command answers (possibly later, from
// a dialog or the file worker).
bridge::Reply reply_to_page(JSCContext* context, WebKitScriptMessageReply* reply) {
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  return [context, reply](Result<Json> result) {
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
}

// The web view's own checker in the desktop's languages. It checks only what
// the page marks with the spellcheck attribute (prose, not code), and its
// suggestions come on the view's context menu.
void enable_spelling(WebKitWebContext* context) {
  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> languages = bridge::spelling_languages(names);
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

PageBridge::PageBridge(bool automation, bridge::Dispatcher& dispatcher, PageOwner& owner)
    : dispatcher_(dispatcher), owner_(owner) {
  // The page keeps nothing in the web view's own storage (its preferences
  // are the host's store file), so WebKit need not create and fill data and
  // cache folders on the first start.
  context_.reset(webkit_web_context_new_ephemeral());
  channel_ = {bridge::make_channel_key(), [this] { return view(); }};
  register_page_scheme(context_.get(), channel_);
  if (const std::string folder = extension_folder(); !folder.empty())
    webkit_web_context_set_web_extensions_directory(context_.get(), folder.c_str());
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (automation) {
    record_served_paths(true);
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  content_.reset(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), "tolvane", nullptr);
  g_signal_connect(content_.get(), "script-message-with-reply-received::tolvane", G_CALLBACK(on_message), this);
  const char* allow[] = {"tolvane://app/*", nullptr};
  const std::string source =
      page_script(channel_.key, bridge::Json(user_languages()).dump(), assistive_technology_active());
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  webkit_user_script_unref(script);

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // The web inspector is for the people who build the program: a user's
  // context menu offers no "Inspect Element".
  webkit_settings_set_enable_developer_extras(settings.get(), g_getenv("TOLVANE_INSPECTOR") != nullptr);
  // A page of text and chrome gains nothing from GL compositing: without it
  // the processes take some 90 MB less, and the first start builds no GL
  // shader cache.
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  if (g_getenv("TOLVANE_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                            content_.get(), "settings", settings.get(), "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  if (!view) return;
  view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  alive_ = true;

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
}

PageBridge::~PageBridge() {
  if (spelling_source_) g_source_remove(std::exchange(spelling_source_, 0));
  for (gpointer object : {static_cast<gpointer>(view_.get()), static_cast<gpointer>(session_.get()),
                          static_cast<gpointer>(context_.get()), static_cast<gpointer>(content_.get())})
    if (object) g_signal_handlers_disconnect_by_data(object, this);
}

void PageBridge::load() {
  if (WebKitWebView* v = view()) webkit_web_view_load_uri(v, kStartUrl);
}

void PageBridge::reload_after_crash() {
  WebKitWebView* v = view();
  if (!v) return;
  own_reload_ = true;
  webkit_web_view_load_uri(v, kStartUrl);
}

void PageBridge::send_event(const std::string& name, const Json& payload) {
  WebKitWebView* v = view();
  if (!v) return;
  const std::string script = "window.__TOLVANE__&&window.__TOLVANE__.__emit(" + Json(name).dump() + "," +
                             payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(v, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void PageBridge::set_background(const GdkRGBA& color) {
  if (WebKitWebView* v = view()) webkit_web_view_set_background_color(v, &color);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer data) {
  auto* self = static_cast<PageBridge*>(data);
  // Only the page loaded from the program itself may reach the host.
  WebKitWebView* view = self->view();
  if (!view || !is_page_uri(webkit_web_view_get_uri(view))) {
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
  bridge::Reply answer = reply_to_page(jsc_value_get_context(message), reply);
  if (bridge::Dispatcher::runs_on_worker(request->name()))
    dispatch_on_worker(self->dispatcher_, std::move(*request), std::move(answer));
  else self->dispatcher_.dispatch(request->name(), request->args(), std::move(answer));
  return TRUE;
}

gboolean PageBridge::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* self = static_cast<PageBridge*>(data);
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

// The page holds the unsaved text, so once it is up nothing may replace it,
// its own origin included (a link in a rendered document, a script setting
// location): only moves to a fragment of the same document stay in place.
bool PageBridge::allow_navigation(const char* uri) {
  if (!uri || !is_page_uri(uri)) return false;
  if (own_reload_) {
    own_reload_ = false;
    return true;
  }
  if (!page_committed_) return true;
  WebKitWebView* v = view();
  const char* current = v ? webkit_web_view_get_uri(v) : nullptr;
  const std::string_view next(uri);
  return current && next.find('#') != std::string_view::npos && without_fragment(next) == without_fragment(current);
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageBridge*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->page_committed_ = true;
  if (event != WEBKIT_LOAD_FINISHED || self->first_load_finished_) return;
  // While the page's process starts, it waits on this loop more than once,
  // and its scripts then take a while to set up: the host's own slow work
  // of the start goes there. Opening the dictionaries comes after what the
  // owner does now, still before the page asks for anything.
  self->first_load_finished_ = true;
  self->owner_.page_loaded();
  self->spelling_source_ = g_idle_add(
      [](gpointer p) {
        auto* bridge = static_cast<PageBridge*>(p);
        bridge->spelling_source_ = 0;
        enable_spelling(bridge->context_.get());
        return G_SOURCE_REMOVE;
      },
      self);
}

void PageBridge::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<PageBridge*>(data)->owner_.page_crashed();
}

void PageBridge::on_view_close(WebKitWebView*, gpointer data) { static_cast<PageBridge*>(data)->owner_.page_closed(); }

void PageBridge::on_view_destroyed(GtkWidget*, gpointer data) { static_cast<PageBridge*>(data)->alive_ = false; }

void PageBridge::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<PageBridge*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tolvane");
  webkit_application_info_set_version(info, Identity::kVersionMajor, Identity::kVersionMinor, Identity::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  if (self->session_) g_signal_handlers_disconnect_by_data(self->session_.get(), self);
  self->session_.reset(WEBKIT_AUTOMATION_SESSION(g_object_ref(session)));
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* PageBridge::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<PageBridge*>(data)->view();
}

}  // namespace tolvane::shell
