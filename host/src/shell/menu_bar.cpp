#include "shell/menu_bar.hpp"

#include "bridge/menu_table.hpp"
#include "shell/application.hpp"
#include "shell/translation.hpp"

#include <map>
#include <string>
#include <vector>

namespace tolvane::shell {
namespace {

using bridge::MenuItemKind;
using bridge::StandardAction;

struct ItemData {
  Application* app;
  std::string id;
  StandardAction action;
  // A check item set to the page's state: its activation is not the user's.
  bool syncing = false;
};

// The check items by id, kept on the menu bar.
using CheckItems = std::map<std::string, std::pair<GtkCheckMenuItem*, ItemData*>>;
constexpr const char* kChecksKey = "tolvane-checks";

void show_about(Application& app) {
  // The window's own icon is loaded from the binary, so the dialog shows the
  // mark even when the icon theme has none installed (a run from the build folder).
  GdkPixbuf* icon = app.window() ? gtk_window_get_icon(app.window()) : nullptr;
  g_autoptr(GdkPixbuf) logo = icon ? gdk_pixbuf_scale_simple(icon, 128, 128, GDK_INTERP_BILINEAR) : nullptr;
  // The licence is given as a text of our own: GTK's sentence for its MIT
  // licence type reads "See the The MIT License (MIT) for details".
  gtk_show_about_dialog(app.window(), "program-name", Identity::kProductName, "version", Identity::kVersion, "comments",
                        _(Identity::kDescription), "license", _(Identity::kLicense), "wrap-license", TRUE,
                        "window-position", GTK_WIN_POS_CENTER_ON_PARENT, logo ? "logo" : "logo-icon-name",
                        logo ? static_cast<gpointer>(logo) : const_cast<char*>(Identity::kIdentifier), nullptr);
}

void run_standard(Application& app, StandardAction action) {
  WebKitWebView* view = app.view();
  GtkWindow* window = app.window();
  auto edit = [view](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (action) {
    case StandardAction::About: return show_about(app);
    case StandardAction::Undo: return edit(WEBKIT_EDITING_COMMAND_UNDO);
    case StandardAction::Redo: return edit(WEBKIT_EDITING_COMMAND_REDO);
    case StandardAction::Cut: return edit(WEBKIT_EDITING_COMMAND_CUT);
    case StandardAction::Copy: return edit(WEBKIT_EDITING_COMMAND_COPY);
    case StandardAction::Paste: return edit(WEBKIT_EDITING_COMMAND_PASTE);
    case StandardAction::SelectAll: return edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case StandardAction::Fullscreen: {
      if (!window) return;
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
      if (gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(window);
      else gtk_window_fullscreen(window);
      return;
    }
    case StandardAction::Minimize:
      if (window) gtk_window_iconify(window);
      return;
    case StandardAction::Zoom:
      if (!window) return;
      if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
      else gtk_window_maximize(window);
      return;
    case StandardAction::None: return;
  }
}

void on_activate(GtkMenuItem* widget, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (item->syncing) return;
  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // The mark shows what the page reports, not the click: it goes back
    // until the page, having turned the setting, says so.
    auto* check = GTK_CHECK_MENU_ITEM(widget);
    item->syncing = true;
    gtk_check_menu_item_set_active(check, !gtk_check_menu_item_get_active(check));
    item->syncing = false;
  }
  if (item->action != StandardAction::None) return run_standard(*item->app, item->action);
  if (auto event = bridge::menu_event(item->id)) item->app->send_event(event->name, event->payload);
}

// Shortcuts of the items whose keys go through the page first.
struct PageKey {
  guint key;
  GdkModifierType mods;
  std::string id;
};

struct PageKeys {
  Application* app;
  std::vector<PageKey> keys;
};

// WebKit hands every key press to the page in order and, when the page
// leaves one unhandled, sends it through the window again; only then does
// this handler see it (the web view stops the first pass). So a menu key
// typed after some text acts after that text has reached the editor, and
// still works where the page has no binding for it (Quit; the reading
// view; the focus on a button).
gboolean on_page_declined_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* table = static_cast<PageKeys*>(data);
  const guint key = gdk_keyval_to_lower(event->keyval);
  const auto mods = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  for (const PageKey& entry : table->keys) {
    if (entry.key != key || entry.mods != mods) continue;
    if (auto sent = bridge::menu_event(entry.id)) table->app->send_event(sent->name, sent->payload);
    return GDK_EVENT_STOP;
  }
  return GDK_EVENT_PROPAGATE;
}

GtkWidget* item_sending(Application& app, const std::string& label, std::string id) {
  GtkWidget* w = gtk_menu_item_new_with_label(label.c_str());
  auto* data = new ItemData{&app, std::move(id), StandardAction::None};
  g_signal_connect_data(
      w, "activate", G_CALLBACK(on_activate), data, [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); },
      GConnectFlags(0));
  return w;
}

struct RecentMenu {
  Application* app;
  GtkWidget* submenu;
};

// Open Recent is filled afresh each time File opens, from the preferences the
// page last stored, so it always matches the recents screen.
void fill_recent(GtkMenuItem*, gpointer data) {
  auto* recent = static_cast<RecentMenu*>(data);
  GtkContainer* menu = GTK_CONTAINER(recent->submenu);
  g_autoptr(GList) old = gtk_container_get_children(menu);
  for (GList* l = old; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  const auto items = bridge::recent_file_items(recent->app->stored_prefs());
  for (const bridge::RecentItem& item : items) {
    GtkWidget* w = item_sending(*recent->app, item.label, item.id);
    gtk_widget_set_tooltip_text(w, item.path.c_str());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  if (items.empty()) {
    GtkWidget* none = gtk_menu_item_new_with_label(_("No Recent Files"));
    gtk_widget_set_sensitive(none, FALSE);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), none);
  }
  gtk_widget_show_all(recent->submenu);
}

}  // namespace

GtkWidget* build_menu_bar(Application& app) {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkAccelGroup* accel = gtk_accel_group_new();
  g_object_set_data_full(G_OBJECT(bar), "tolvane-accel", accel, g_object_unref);
  auto* page_keys = new PageKeys{&app, {}};
  auto* checks = new CheckItems();
  g_object_set_data_full(G_OBJECT(bar), kChecksKey, checks, [](gpointer d) { delete static_cast<CheckItems*>(d); });
  for (const bridge::Menu& menu : bridge::menu_bar()) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(_(std::string(menu.title).c_str()));
    GtkWidget* sub = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(sub), accel);
    // Where the entries go: the menu, or a submenu of it.
    GtkWidget* into = sub;
    for (const bridge::MenuItem& entry : menu.items) {
      GtkWidget* w;
      if (entry.kind == MenuItemKind::SubmenuEnd) {
        into = sub;
        continue;
      }
      if (entry.kind == MenuItemKind::Submenu) {
        w = gtk_menu_item_new_with_mnemonic(std::string(entry.label).c_str());
        GtkWidget* inner = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(inner), accel);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), inner);
        gtk_menu_shell_append(GTK_MENU_SHELL(sub), w);
        into = inner;
        continue;
      }
      if (entry.kind == MenuItemKind::Separator) {
        w = gtk_separator_menu_item_new();
      } else if (entry.kind == MenuItemKind::Recent) {
        w = gtk_menu_item_new_with_mnemonic(_(std::string(entry.label).c_str()));
        GtkWidget* files = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), files);
        auto* recent = new RecentMenu{&app, files};
        fill_recent(nullptr, recent);
        g_signal_connect_data(
            top, "select", G_CALLBACK(fill_recent), recent,
            [](gpointer d, GClosure*) { delete static_cast<RecentMenu*>(d); }, GConnectFlags(0));
      } else {
        const std::string label(_(std::string(entry.label).c_str()));
        w = entry.kind == MenuItemKind::Check ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                              : gtk_menu_item_new_with_mnemonic(label.c_str());
        auto* data = new ItemData{&app, std::string(entry.id), entry.action};
        if (entry.kind == MenuItemKind::Check) (*checks)[data->id] = {GTK_CHECK_MENU_ITEM(w), data};
        g_signal_connect_data(
            w, "activate", G_CALLBACK(on_activate), data,
            [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags(0));
        if (!entry.accelerator.empty()) {
          guint key = 0;
          GdkModifierType mods{};
          gtk_accelerator_parse(std::string(entry.accelerator).c_str(), &key, &mods);
          if (key && entry.shortcut == bridge::ShortcutOwner::Editor) {
            // Shown beside the label; the editor acts on the key itself.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(w))), key, mods);
          } else if (key && entry.shortcut == bridge::ShortcutOwner::Page) {
            // Shown beside the label, but no accelerator: see on_page_declined_key.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(w))), key, mods);
            page_keys->keys.push_back({key, mods, std::string(entry.id)});
          } else if (key) {
            gtk_widget_add_accelerator(w, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
          }
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(into), w);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), sub);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  if (app.view()) {
    g_signal_connect_data(
        app.view(), "key-press-event", G_CALLBACK(on_page_declined_key), page_keys,
        [](gpointer d, GClosure*) { delete static_cast<PageKeys*>(d); }, G_CONNECT_AFTER);
  } else {
    delete page_keys;
  }
  return bar;
}

void set_menu_checks(GtkWidget* menubar, const bridge::Json& checks) {
  auto* items = menubar ? static_cast<CheckItems*>(g_object_get_data(G_OBJECT(menubar), kChecksKey)) : nullptr;
  if (!items) return;
  for (auto& [id, item] : *items) {
    const auto state = bridge::checked_state(checks, id);
    if (!state || gtk_check_menu_item_get_active(item.first) == *state) continue;
    // Setting the state activates the item; that must not flip the setting back.
    item.second->syncing = true;
    gtk_check_menu_item_set_active(item.first, *state);
    item.second->syncing = false;
  }
}

bridge::Json menu_checks(GtkWidget* menubar) {
  bridge::Json out = bridge::Json::object();
  auto* items = menubar ? static_cast<CheckItems*>(g_object_get_data(G_OBJECT(menubar), kChecksKey)) : nullptr;
  if (items)
    for (const auto& [id, item] : *items) out[id] = gtk_check_menu_item_get_active(item.first) != FALSE;
  return out;
}

bridge::Json menu_labels(GtkWidget* menubar) {
  bridge::Json out = bridge::Json::array();
  if (!menubar) return out;
  auto label_of = [](gpointer widget) {
    const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
    return std::string(label ? label : "");
  };
  g_autoptr(GList) tops = gtk_container_get_children(GTK_CONTAINER(menubar));
  for (GList* top = tops; top; top = top->next) {
    if (!GTK_IS_MENU_ITEM(top->data)) continue;
    bridge::Json items = bridge::Json::array();
    if (GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top->data))) {
      g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(menu));
      for (GList* child = children; child; child = child->next)
        if (GTK_IS_MENU_ITEM(child->data) && !GTK_IS_SEPARATOR_MENU_ITEM(child->data))
          items.push_back(label_of(child->data));
    }
    out.push_back({{"label", label_of(top->data)}, {"items", std::move(items)}});
  }
  return out;
}

void install_menu_accelerators(GtkWindow* window, GtkWidget* menubar) {
  auto* accel = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(menubar), "tolvane-accel"));
  if (accel) gtk_window_add_accel_group(window, accel);
}

}  // namespace tolvane::shell
