#include "bridge/menu_routing.hpp"

#include <array>

namespace tolvane::bridge {

std::optional<HostEvent> menu_event(std::string_view item_id) {
  if (item_id == "app_quit") return HostEvent{"ne:menu-quit", nullptr};
  if (item_id == "close_tab") return HostEvent{"ne:close-tab", nullptr};
  for (std::string_view area : {"file.", "mode.", "view.", "read."})
    if (item_id.starts_with(area)) return HostEvent{"ne:menu", std::string(item_id)};
  return std::nullopt;
}

namespace {

using K = MenuItemKind;
using S = StandardAction;
// Keys that go through the page first. Its command table binds all of them
// but Quit (Mod-n, Mod-s, Mod-1, ...); Quit goes that way too, so that it
// comes after the keys typed before it and the quit sees their text.
constexpr ShortcutOwner kPage = ShortcutOwner::Page;

constexpr MenuItem separator() { return {K::Separator, {}, {}, {}}; }

// Standard items get ids outside the routed areas ("std."), so that even a
// shell that passed them to menu_event would send nothing.
constexpr MenuItem kApp[] = {
    {K::Standard, "std.about", "About Tolvane", {}, S::About},
    separator(),
    {K::Item, "app_quit", "Quit", "<Control>q", S::None, kPage},
};

constexpr MenuItem kFile[] = {
    {K::Item, "file.new", "New", "<Control>n", S::None, kPage},
    {K::Item, "file.open", "Open\u2026", "<Control>o", S::None, kPage},
    separator(),
    {K::Item, "file.save", "Save", "<Control>s", S::None, kPage},
    {K::Item, "file.saveAs", "Save As\u2026", "<Control><Shift>s", S::None, kPage},
    separator(),
    {K::Item, "close_tab", "Close Tab", "<Control>w", S::None, kPage},
    {K::Item, "read.print", "Print\u2026", "<Control>p", S::None, kPage},
    {K::Item, "file.exportPdf", "Export as PDF\u2026", {}},
};

constexpr MenuItem kEdit[] = {
    {K::Standard, "std.undo", "Undo", {}, S::Undo},
    {K::Standard, "std.redo", "Redo", {}, S::Redo},
    separator(),
    {K::Standard, "std.cut", "Cut", {}, S::Cut},
    {K::Standard, "std.copy", "Copy", {}, S::Copy},
    {K::Standard, "std.paste", "Paste", {}, S::Paste},
    {K::Standard, "std.selectAll", "Select All", {}, S::SelectAll},
};

constexpr MenuItem kView[] = {
    {K::Item, "mode.source", "Source", "<Control>1", S::None, kPage},
    {K::Item, "mode.live", "Live Preview", "<Control>2", S::None, kPage},
    {K::Item, "mode.read", "Read", "<Control>3", S::None, kPage},
    separator(),
    {K::Item, "view.wrap", "Toggle Word Wrap", {}},
    {K::Item, "view.lineNumbers", "Toggle Line Numbers", {}},
    {K::Item, "view.theme", "Switch Theme", {}},
    separator(),
    {K::Standard, "std.fullscreen", "Full Screen", "F11", S::Fullscreen},
};

constexpr MenuItem kWindow[] = {
    {K::Standard, "std.minimize", "Minimize", {}, S::Minimize},
    {K::Standard, "std.zoom", "Zoom", {}, S::Zoom},
};

constexpr std::array<Menu, 6> kMenuBar{{
    {"Tolvane", kApp},
    {"File", kFile},
    {"Edit", kEdit},
    {"View", kView},
    {"Window", kWindow},
    {"Help", {}},
}};

}  // namespace

std::span<const Menu> menu_bar() { return kMenuBar; }

}  // namespace tolvane::bridge
