#pragma once
// The application menu as plain data, for the window shell to build its menu
// bar from, and the event that choosing one of its items sends to the page.
#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane::bridge {

// A host event: its name and JSON payload.
struct HostEvent {
  std::string name;
  nlohmann::json payload;

  bool operator==(const HostEvent&) const = default;
};

// The event for a chosen menu item: app_quit -> ne:menu-quit, close_tab ->
// ne:close-tab, ids beginning with "file.", "mode.", "view." or "read." ->
// ne:menu with the id; anything else (standard items among them) -> nothing.
std::optional<HostEvent> menu_event(std::string_view item_id);

enum class MenuItemKind {
  Item,       // own id, label and accelerator; choosing it sends menu_event(id)
  Separator,
  Standard,   // a system action done by the shell itself; sends no event
};

enum class StandardAction {
  None,
  About,       // the about box: name and version
  Undo,        // the six editing actions act on the web view
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,  // full screen on and off
  Minimize,
  Zoom,        // maximize and restore
};

// Who acts on an item's shortcut. The page binds most of the menu's keys
// itself and handles them in order with the text typed before them; a
// window accelerator would act at once, ahead of key presses the web view
// has not yet handed to the page. The shell shows such a key in the menu and
// acts on it only when the page leaves it unhandled.
enum class ShortcutOwner {
  Window,  // a window accelerator
  Page,    // the page's key binding first
};

struct MenuItem {
  MenuItemKind kind;
  std::string_view id;           // empty for separators
  std::string_view label;        // shown as is (no mnemonics); empty for separators
  std::string_view accelerator;  // GTK notation ("<Control><Shift>s"); empty when none
  StandardAction action = StandardAction::None;
  ShortcutOwner shortcut = ShortcutOwner::Window;
};

struct Menu {
  std::string_view title;
  std::span<const MenuItem> items;
};

// The menu bar, left to right: Tolvane, File, Edit, View, Window, Help. The
// editing items carry no accelerators: the editor in the page owns those keys,
// and an accelerator would take them from it. Items whose keys the page also
// binds are marked ShortcutOwner::Page.
std::span<const Menu> menu_bar();

}  // namespace tolvane::bridge
