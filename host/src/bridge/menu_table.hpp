#pragma once
// The application menu as plain data, for the window shell to build its menu
// bar from, and the event that choosing one of its items sends to the page.
#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bridge {

// A host event: its name and JSON payload.
struct HostEvent {
  std::string name;
  nlohmann::json payload;

  bool operator==(const HostEvent&) const = default;
};

// The event for a chosen menu item: app_quit -> ne:menu-quit, close_tab ->
// ne:close-tab, ids beginning with "file.", "mode.", "view.", "read.",
// "edit.", "go.", "enc.", "eol.", "help.", "format." or "table." -> ne:menu
// with the id; anything else (standard items among them) -> nothing.
std::optional<HostEvent> menu_event(std::string_view item_id);

enum class MenuItemKind {
  Item,  // own id, label and accelerator; choosing it sends menu_event(id)
  Separator,
  Standard,    // a system action done by the shell itself; sends no event
  Recent,      // a submenu the shell fills with the recent files (recent_file_items)
  Check,       // a setting on or off: an item with a check mark, which shows
               // what the page last said (checked_state); choosing it sends
               // menu_event(id) like an item
  Submenu,     // a submenu of this label: the entries up to SubmenuEnd go in it
  SubmenuEnd,  // ends the submenu; no item of its own
};

// The state the page gives a check item, from its report of them all (an
// object of item ids and booleans); none when the report does not say.
std::optional<bool> checked_state(const nlohmann::json& checks, std::string_view item_id);

// One entry of the Open Recent submenu: the file's name as its label, its
// whole path as the tooltip, and the id the page opens it by.
struct RecentItem {
  std::string id;  // "file.openRecent:" followed by the path
  std::string label;
  std::string path;

  bool operator==(const RecentItem&) const = default;
};

// The Open Recent entries for the stored preferences record (the page keeps
// it under the key "prefs", as an object or as its JSON text), most recent
// first; at most `limit` of them. Anything that is not a list of texts gives
// none.
std::vector<RecentItem> recent_file_items(const nlohmann::json& prefs, std::size_t limit = 10);

enum class StandardAction {
  None,
  About,  // the about box: name and version
  Undo,   // the six editing actions act on the web view
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,  // full screen on and off
  Minimize,
  Zoom,  // maximize and restore
};

// Who acts on an item's shortcut first. A window accelerator acts at once,
// ahead of key presses the web view has not yet handed to the page, so a
// save or a quit could miss the last keys typed. Keys that must come after
// the typed text go to the page first, in order with it: the page's own
// binding acts, or, when the page leaves the key unhandled, the shell
// activates the item. The menu shows the key either way.
enum class ShortcutOwner {
  Window,  // a window accelerator
  Page,    // the page first, then the item
  Editor,  // the editor's own key, only shown: the page alone acts on it
};

struct MenuItem {
  MenuItemKind kind;
  std::string_view id;           // empty for separators
  std::string_view label;        // "_" before the mnemonic's letter; empty for separators
  std::string_view accelerator;  // GTK notation ("<Control><Shift>s"); empty when none
  StandardAction action = StandardAction::None;
  ShortcutOwner shortcut = ShortcutOwner::Window;
};

struct Menu {
  std::string_view title;  // with its mnemonic, as the labels
  std::span<const MenuItem> items;
};

// The menu bar, left to right: File, Edit, Format, View, Window, Help. A Linux
// desktop has no application menu: Quit ends File and About sits in Help. The
// editing items carry no accelerators: the editor in the page owns those keys,
// and an accelerator would take them from it. Alt with a title's mnemonic
// opens its menu; no editor key is Alt with one of those letters.
std::span<const Menu> menu_bar();

}  // namespace tolvane::bridge
