#include "shell/application.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "documents/legacy_guess.hpp"
#include "shell/dialogs.hpp"
#include "shell/file_jobs.hpp"
#include "shell/font_families.hpp"
#include "shell/graphics_environment.hpp"
#include "shell/menu_bar.hpp"
#include "shell/pandoc_export.hpp"
#include "shell/print_export.hpp"
#include "shell/translation.hpp"

namespace tolvane::shell {
namespace {

using bridge::Json;

// Shown by the desktop session when it waits for us before logging out.
constexpr const char* kUnsavedWorkReason = N_("Documents have unsaved changes");

// A page that dies again this soon after the host brought it back would only
// die again: the host gives up instead of reloading in a loop.
constexpr gint64 kRecrashWindowUs = 15 * G_USEC_PER_SEC;

constexpr const char* kPageRestartedTitle = N_("Tolvane restarted its page");
constexpr const char* kPageRestarted =
    N_("The editor's page stopped unexpectedly and has been started again. Unsaved text is offered back from its "
       "last snapshot.");
constexpr const char* kPageFailedTitle = N_("Tolvane cannot go on");
constexpr const char* kPageFailed =
    N_("The editor's page stopped again right after it was started again, so Tolvane closes now. Unsaved text is "
       "offered back from its last snapshot at the next start.");

std::string app_data_folder() {
  g_autofree gchar* folder = g_build_filename(g_get_user_data_dir(), Identity::kIdentifier, nullptr);
  return folder;
}

// The languages the user reads, most wanted first ("cs_CZ.UTF-8", "cs",
// ..., "C"): a file in a legacy encoding is read as they would read it.
std::vector<std::string> desktop_languages() { return user_languages(); }

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, _("Tolvane could not start: %s\n"), what);
  std::exit(1);
}

GtkWidget* page_message(GtkWindow* parent, GtkMessageType type, const char* title, const char* text) {
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_OK, "%s", title);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), title);
  place_over(GTK_WINDOW(box), parent);
  return box;
}

}  // namespace

Application::Application(Options options) : options_(options) {}

Application::~Application() {
  for (guint& source : signal_sources_)
    if (source) g_source_remove(std::exchange(source, 0));
  if (end_source_) g_source_remove(std::exchange(end_source_, 0));
  if (app_) g_signal_handlers_disconnect_by_data(app_.get(), this);
  watch_.reset();
  window_.reset();
  page_.reset();
}

int Application::run(int argc, char** argv) {
  set_up_translations();
  choose_graphics_environment();
  documents::legacy::set_desktop_languages(desktop_languages());
  store_ = std::make_unique<store::StoreFile>(app_data_folder());
  dispatcher_ = std::make_unique<bridge::Dispatcher>(*this, *store_);

  // A second launch hands its arguments to the running instance over D-Bus;
  // under automation every launch is its own instance.
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE);
  if (options_.automation && !options_.automation_unique)
    flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_.reset(gtk_application_new(Identity::kIdentifier, flags));
  GtkApplication* app = app_.get();
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), this);
  g_signal_connect(app, "open", G_CALLBACK(on_open), this);
  // Older GTK has no query-end: the session then ends without asking.
  if (g_signal_lookup("query-end", GTK_TYPE_APPLICATION)) {
    g_object_set(app, "register-session", TRUE, nullptr);
    g_signal_connect(app, "query-end", G_CALLBACK(on_query_end), this);
  }
  signal_sources_[0] = g_unix_signal_add(SIGTERM, on_exit_signal, this);
  signal_sources_[1] = g_unix_signal_add(SIGINT, on_exit_signal, this);
  g_set_application_name(Identity::kProductName);
  g_set_prgname("tolvane");
  return g_application_run(G_APPLICATION(app), argc, argv);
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
    self->open_files(paths);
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
  self->open_files(items);
}

void Application::open_files(const std::vector<std::string>& paths) {
  pending_.emit_open_files(paths, [this](const std::vector<std::string>& p) {
    dispatcher_->hand_over(Json(p));
    send_event("ne:open-files", Json(p));
  });
}

void Application::build_window(const std::vector<std::string>& args, const char* cwd) {
  started_ = true;
  g_application_hold(G_APPLICATION(app_.get()));
  held_ = true;

  page_ = std::make_unique<PageBridge>(options_.automation, *dispatcher_, static_cast<PageOwner&>(*this));
  if (!page_->view()) fatal("the web view could not be created");
  GtkWidget* menubar = build_menu_bar(*this);
  if (!menubar) fatal("the application menu could not be built");
  menubar_ = menubar;
  window_ = std::make_unique<MainWindow>(app_.get(), page_->view(), menubar, static_cast<WindowOwner&>(*this));
  if (!window_->window()) fatal("the main window could not be created");

  // Command-line files wait for the page to ask for them.
  if (cwd) pending_.queue(bridge::paths_from_args(args, cwd));

  // Not earlier: the load sets up the page's process, which holds the main
  // loop for a while, and an unbuilt window cannot be shown meanwhile.
  page_->load();
  gtk_widget_show_all(GTK_WIDGET(window_->window()));
  window_->present();
}

void Application::send_event(const std::string& name, const Json& payload) {
  if (page_) page_->send_event(name, payload);
}

void Application::window_close_requested() {
  // Once quit_app has been called, the close button ends at once.
  if (exit_state_ != ExitState::Running) return end_program();
  // The page decides: it closes its documents first, then calls quit_app.
  send_event("window:close-requested", nullptr);
}

void Application::files_dropped(const std::vector<std::string>& paths) { send_event("window:drop", Json(paths)); }

gboolean Application::on_exit_signal(gpointer data) {
  static_cast<Application*>(data)->request_exit();
  return G_SOURCE_CONTINUE;
}

void Application::on_query_end(GtkApplication*, gpointer data) { static_cast<Application*>(data)->request_exit(); }

void Application::request_exit() {
  switch (exit_state_) {
    case ExitState::Running: send_event("ne:exit-requested", nullptr); return;
    case ExitState::Ending:  // quit_app has been called: let it through now
      end_program();
      return;
    case ExitState::Ended: return;
  }
}

void Application::end_program() {
  if (exit_state_ == ExitState::Ended) return;
  exit_state_ = ExitState::Ended;
  finish_file_jobs();
  if (end_source_) g_source_remove(std::exchange(end_source_, 0));
  update_logout_inhibit();
  if (window_) window_->destroy();
  if (!app_) std::exit(0);
  if (held_) {
    held_ = false;
    g_application_release(G_APPLICATION(app_.get()));
  }
  g_application_quit(G_APPLICATION(app_.get()));
}

void Application::watch_documents(const std::vector<std::string>& paths) {
  if (!watch_) {
    watch_ = std::make_unique<FileWatch>([this](const std::string& path, const char* change) {
      send_event("ne:file-changed", Json{{"path", path}, {"change", change}});
    });
  }
  watch_->watch(paths);
}

void Application::set_unsaved_work(bool unsaved) {
  unsaved_work_ = unsaved;
  update_logout_inhibit();
}

// The desktop session waits (and tells the user why) while we hold this.
void Application::update_logout_inhibit() {
  const bool want = unsaved_work_ && exit_state_ == ExitState::Running && app_;
  if (want && logout_cookie_ == 0) {
    logout_cookie_ =
        gtk_application_inhibit(app_.get(), window(), GTK_APPLICATION_INHIBIT_LOGOUT, _(kUnsavedWorkReason));
  } else if (!want && logout_cookie_ != 0) {
    gtk_application_uninhibit(app_.get(), logout_cookie_);
    logout_cookie_ = 0;
  }
}

// The page and every text in it live in the web process. When it dies the
// window would stay with nothing able to close it; instead the page starts
// again, and its start-up offers the snapshots of the unsaved documents.
void Application::page_crashed() {
  if (exit_state_ != ExitState::Running) return;
  const gint64 now = g_get_monotonic_time();
  if (reloaded_at_ != 0 && now - reloaded_at_ < kRecrashWindowUs) {
    // The program ends when the message is answered. No nested loop waits
    // for it: an exit request meanwhile (SIGTERM, the close button) ends the
    // program at once, and the message goes with the window.
    exit_state_ = ExitState::Ending;
    GtkWidget* box = page_message(window(), GTK_MESSAGE_ERROR, _(kPageFailedTitle), _(kPageFailed));
    gtk_window_set_modal(GTK_WINDOW(box), TRUE);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, int, gpointer data) {
                       gtk_widget_destroy(GTK_WIDGET(dialog));
                       static_cast<Application*>(data)->end_program();
                     }),
                     this);
    gtk_widget_show_all(box);
    return;
  }
  reloaded_at_ = now;
  page_->reload_after_crash();
  GtkWidget* box = page_message(window(), GTK_MESSAGE_WARNING, _(kPageRestartedTitle), _(kPageRestarted));
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(box);
}

// The dark side of GTK's theme for the page's first colour takes a while:
// done now, the page's own call for that colour then changes nothing.
void Application::page_loaded() {
  if (window_) window_->follow_first_colour();
}

// The page may not close its window: window.close() from a script would end
// the program without asking about unsaved work. Only the end of an
// automation session closes the view.
void Application::page_closed() {
  if (options_.automation) end_program();
}

Json Application::stored_prefs() const {
  if (!store_) return nullptr;
  auto prefs = store_->get("prefs");
  return prefs ? *prefs : Json(nullptr);
}

Json Application::take_open_paths() { return Json(pending_.take_open_paths()); }

Result<Json> Application::show_main_window() {
  if (!window_) return fail("the main window is gone");
  if (Status shown = window_->present(); !shown) return fail(shown.error());
  return Json(nullptr);
}

std::vector<std::string> Application::font_families(const std::vector<std::string>& names) {
  return families_web_view_takes(names);
}

void Application::quit_app() {
  if (exit_state_ != ExitState::Running) return;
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

void Application::print_webview(bridge::Reply reply) { print_page(window(), view(), std::move(reply)); }

void Application::export_pdf(const std::string& path, bridge::Reply reply) {
  export_page_pdf(view(), path, std::move(reply));
}

void Application::export_with_pandoc(const std::string& path, const std::string& format, const std::string& text,
                                     const std::string& folder, bridge::Reply reply) {
  run_pandoc({path, format, text, folder}, std::move(reply));
}

void Application::cancel_export() { cancel_pandoc(); }

}  // namespace tolvane::shell
