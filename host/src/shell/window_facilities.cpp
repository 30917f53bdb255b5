// The facilities the page reaches through the bridge besides the host
// commands: dialogs, the opener, the clipboard, the window's and the web
// view's queries and colours, the application's identity, and events the
// page sends to itself.
#include <string>

#include "shell/application.hpp"
#include "shell/dialogs.hpp"
#include "shell/opener.hpp"
#include "shell/scheme.hpp"

namespace tolvane::shell {

using bridge::Json;

void Application::facility(const std::string& op, const Json& args, bridge::Reply reply) {
  if (op.rfind("dialog.", 0) == 0) return run_dialog(window(), op, args, std::move(reply));
  if (op == "opener.openUrl") return open_url(window(), args["url"].get<std::string>(), std::move(reply));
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
      if (window_) window_->follow_page(color);
    } else if (page_) {
      page_->set_background(color);
    }
    return reply(Json(nullptr));
  }
  if (op == "window.toggleMaximize") {
    GtkWindow* w = window();
    if (!w) return reply(fail("the main window is gone"));
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
    return reply(Json(nullptr));
  }
  if (op.rfind("window.", 0) == 0) {
    GtkWindow* w = window();
    if (!w) return reply(fail("the main window is gone"));
    if (op == "window.innerSize") {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      return reply(Json{{"width", width}, {"height", height}});
    }
    if (op == "window.title") return reply(Json(gtk_window_get_title(w) ? gtk_window_get_title(w) : ""));
    if (op == "window.isMaximized") return reply(Json(static_cast<bool>(gtk_window_is_maximized(w))));
    if (op == "window.isFocused") return reply(Json(static_cast<bool>(gtk_window_is_active(w))));
    if (op == "window.isFullscreen") {
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
      return reply(Json(gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN)));
    }
    if (op == "window.scaleFactor") return reply(Json(gtk_widget_get_scale_factor(GTK_WIDGET(w))));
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
