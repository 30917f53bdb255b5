// The facilities the page reaches through the bridge besides the host
// commands: dialogs, the opener, the clipboard, the window's and the web
// view's queries and colours, the application's identity. Which of them the
// page may call, and with what, is the bridge's operation table.
#include <memory>
#include <string>
#include <string_view>

#include "bridge/base64.hpp"

#include "shell/application.hpp"
#include "shell/dialogs.hpp"
#include "shell/menu_bar.hpp"
#include "shell/opener.hpp"
#include "shell/scheme.hpp"

namespace tolvane::shell {
namespace {

using bridge::Json;

constexpr const char* kWindowGone = "the main window is gone";

// Accepts what gdk_rgba_parse does: colour names, hex forms, rgb() and rgba(). "#ff0000" gives red
// 1.0, green and blue 0.0, alpha 1.0. The colour is read only after a successful parse, since it
// starts uninitialised.
Result<GdkRGBA> parse_color(const std::string& text) {
  GdkRGBA color;
  if (!gdk_rgba_parse(&color, text.c_str())) return fail("not a colour: " + text);
  return color;
}

}  // namespace

void Application::message_box(const bridge::MessageBox& box, bridge::Reply reply) {
  show_message_box(window(), box, std::move(reply));
}

void Application::file_chooser(const bridge::FileChooser& chooser, bridge::Reply reply) {
  show_file_chooser(window(), chooser, std::move(reply));
}

void Application::open_url(const std::string& url, bridge::Reply reply) {
  // The shell:: prefix is needed: inside the member, the bare name would find
  // Application::open_url and hide the free function.
  shell::open_url(window(), url, std::move(reply));
}

void Application::reveal_item(const std::string& path, bridge::Reply reply) {
  shell::reveal_item(path, std::move(reply));
}

// The page's own clipboard needs a fresh user gesture, which a render that
// loads its modules first has outlived.
// An HTML copy is offered twice: as text/html, so that a rich editor pastes
// it formatted, and as plain text (its source), so that a code editor
// pastes the markup.
Status Application::write_clipboard(const std::string& text, bool html) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!html) {
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    return Done{};
  }
  constexpr guint kHtml = 1;
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  auto get = [](GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner) {
    const auto& held = *static_cast<const std::string*>(owner);
    if (info == kHtml) {
      gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/html"), 8,
                             reinterpret_cast<const guchar*>(held.data()), static_cast<gint>(held.size()));
    } else {
      gtk_selection_data_set_text(selection, held.c_str(), static_cast<gint>(held.size()));
    }
  };
  auto clear = [](GtkClipboard*, gpointer owner) { delete static_cast<std::string*>(owner); };
  auto* held = new std::string(text);
  const gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), get, clear, held);
  gtk_target_table_free(targets, count);
  if (!taken) {
    delete held;
    return fail("The clipboard could not be written");
  }
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return Done{};
}

// Asked for image/png itself, so the owner's bytes arrive as they are (a
// pixbuf would be encoded again). The page's paste event does not carry them.
void Application::read_clipboard_picture(bridge::Reply reply) {
  auto* held = new bridge::Reply(std::move(reply));
  gtk_clipboard_request_contents(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern_static_string("image/png"),
      [](GtkClipboard*, GtkSelectionData* data, gpointer user) {
        std::unique_ptr<bridge::Reply> r(static_cast<bridge::Reply*>(user));
        gint length = 0;
        const guchar* bytes = data ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
        if (!bytes || length <= 0) return (*r)(Json(nullptr));
        const std::string_view view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        (*r)(Json{{"data", bridge::base64_encode(view)}});
      },
      held);
}

// The text is parsed before the window is looked at, so a bad colour fails even without a window,
// while a good one then succeeds and changes nothing.
Status Application::set_window_background(const std::string& text) {
  auto color = parse_color(text);
  if (!color) return fail(color.error());
  if (window_) window_->follow_page(*color);
  return Done{};
}

Status Application::set_view_background(const std::string& text) {
  auto color = parse_color(text);
  if (!color) return fail(color.error());
  if (page_) page_->set_background(*color);
  return Done{};
}

Status Application::toggle_maximize() {
  GtkWindow* w = window();
  if (!w) return fail(kWindowGone);
  if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
  else gtk_window_maximize(w);
  return Done{};
}

Result<Json> Application::window_query(bridge::WindowQuery query) {
  GtkWindow* w = window();
  if (!w) return fail(kWindowGone);
  switch (query) {
    case bridge::WindowQuery::InnerSize: {
      int width = 0, height = 0;
      // Logical pixels: 800x600 at scale factor 2 covers 1600x1200 device pixels.
      gtk_window_get_size(w, &width, &height);
      return Json{{"width", width}, {"height", height}};
    }
    // An untitled window yields a null pointer, which must not reach the Json string constructor.
    case bridge::WindowQuery::Title: return Json(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
    case bridge::WindowQuery::IsMaximized: return Json(static_cast<bool>(gtk_window_is_maximized(w)));
    case bridge::WindowQuery::IsFocused: return Json(static_cast<bool>(gtk_window_is_active(w)));
    case bridge::WindowQuery::IsFullscreen: {
      // Null until the window is realized, which answers false.
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
      return Json(gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN));
    }
    case bridge::WindowQuery::ScaleFactor: return Json(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
    case bridge::WindowQuery::Theme: {
      gboolean dark = FALSE;
      // Reads the setting that follow_page_darkness leaves alone, so a page choosing its own dark
      // look does not change this answer.
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return Json(dark ? "dark" : "light");
    }
  }
  return fail(kWindowGone);
}

bridge::AppIdentity Application::identity() const {
  return {Identity::kProductName, Identity::kVersion, Identity::kIdentifier};
}

void Application::set_menu_checks(const Json& checks) { shell::set_menu_checks(window_ ? menubar_ : nullptr, checks); }

Result<Json> Application::menu_checks() {
  if (!options_.automation) return fail("automation.menuChecks is not allowed: the page has no permission for it");
  return shell::menu_checks(window_ ? menubar_ : nullptr);
}

Result<Json> Application::menu_labels() {
  if (!options_.automation) return fail("automation.menuLabels is not allowed: the page has no permission for it");
  return shell::menu_labels(window_ ? menubar_ : nullptr);
}

// Paths are collected only while record_served_paths is on, otherwise the list stays empty. A
// request for "/" is listed as "/index.html"; pictures, the document route and misses are left
// out.
Result<Json> Application::served_paths() {
  if (!options_.automation) return fail("automation.servedPaths is not allowed: the page has no permission for it");
  return Json(shell::served_paths());
}

}  // namespace tolvane::shell
