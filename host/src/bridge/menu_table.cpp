#include "bridge/menu_table.hpp"

#include <algorithm>
#include <array>

namespace tolvane::bridge {

std::optional<HostEvent> menu_event(std::string_view item_id) {
  if (item_id == "app_quit") return HostEvent{"ne:menu-quit", nullptr};
  if (item_id == "close_tab") return HostEvent{"ne:close-tab", nullptr};
  for (std::string_view area : {"file.", "mode.", "view.", "read.", "edit.", "go.", "enc.", "eol."})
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
constexpr MenuItem kFile[] = {
    {K::Item, "file.new", "New", "<Control>n", S::None, kPage},
    {K::Item, "file.open", "Open\u2026", "<Control>o", S::None, kPage},
    {K::Recent, "file.openRecent", "Open Recent", {}},
    {K::Item, "file.openFolder", "Open Folder\u2026", {}},
    separator(),
    {K::Item, "file.save", "Save", "<Control>s", S::None, kPage},
    {K::Item, "file.saveAs", "Save As\u2026", "<Control><Shift>s", S::None, kPage},
    {K::Item, "enc.reopen", "Reopen with Encoding\u2026", {}},
    {K::Item, "enc.save", "Save with Encoding\u2026", {}},
    {K::Item, "eol.pick", "Change Line Endings\u2026", {}},
    separator(),
    {K::Item, "close_tab", "Close Tab", "<Control>w", S::None, kPage},
    {K::Item, "read.print", "Print\u2026", "<Control>p", S::None, kPage},
    {K::Item, "file.exportPdf", "Export as PDF\u2026", {}},
    separator(),
    {K::Item, "file.reopenSession", "Toggle Reopening Files at Start", {}},
    separator(),
    {K::Item, "app_quit", "Quit", "<Control>q", S::None, kPage},
};

constexpr MenuItem kEdit[] = {
    {K::Standard, "std.undo", "Undo", {}, S::Undo},
    {K::Standard, "std.redo", "Redo", {}, S::Redo},
    separator(),
    {K::Standard, "std.cut", "Cut", {}, S::Cut},
    {K::Standard, "std.copy", "Copy", {}, S::Copy},
    {K::Standard, "std.paste", "Paste", {}, S::Paste},
    {K::Standard, "std.selectAll", "Select All", {}, S::SelectAll},
    separator(),
    {K::Item, "edit.find", "Find\u2026", "<Control>f", S::None, kPage},
    {K::Item, "edit.replace", "Replace\u2026", "<Control>h", S::None, kPage},
    separator(),
    {K::Item, "go.symbol", "Go to Heading or Symbol\u2026", "<Control><Shift>o", S::None, kPage},
    separator(),
    {K::Item, "view.preferences", "Preferences\u2026", "<Control>comma", S::None, kPage},
};

constexpr MenuItem kView[] = {
    {K::Item, "mode.source", "Source", "<Control>1", S::None, kPage},
    {K::Item, "mode.live", "Live Preview", "<Control>2", S::None, kPage},
    {K::Item, "mode.read", "Read", "<Control>3", S::None, kPage},
    separator(),
    // The text size; Window > Zoom stays the window's maximise.
    {K::Item, "view.fontSizeUp", "Zoom In", "<Control>plus", S::None, kPage},
    {K::Item, "view.fontSizeDown", "Zoom Out", "<Control>minus", S::None, kPage},
    {K::Item, "view.fontSizeReset", "Reset Zoom", "<Control>0", S::None, kPage},
    separator(),
    {K::Item, "view.wrap", "Toggle Word Wrap", {}},
    {K::Item, "view.lineNumbers", "Toggle Line Numbers", {}},
    {K::Item, "view.theme", "Switch Theme", {}},
    {K::Item, "view.spelling", "Toggle Spell Check", {}},
    {K::Item, "view.outline", "Toggle Outline in Read", {}},
    separator(),
    // Ctrl+B is the page's alone: bold in a Markdown editor, this toggle elsewhere.
    {K::Item, "view.sidePanel", "Toggle Side Panel", {}},
    {K::Item, "view.hiddenFiles", "Toggle Hidden and Ignored Files", {}},
    separator(),
    {K::Standard, "std.fullscreen", "Full Screen", "F11", S::Fullscreen},
};

constexpr MenuItem kWindow[] = {
    {K::Standard, "std.minimize", "Minimize", {}, S::Minimize},
    {K::Standard, "std.zoom", "Zoom", {}, S::Zoom},
};

constexpr MenuItem kHelp[] = {
    {K::Standard, "std.about", "About Tolvane", {}, S::About},
};

constexpr std::array<Menu, 5> kMenuBar{{
    {"File", kFile},
    {"Edit", kEdit},
    {"View", kView},
    {"Window", kWindow},
    {"Help", kHelp},
}};

}  // namespace

std::span<const Menu> menu_bar() { return kMenuBar; }

std::vector<RecentItem> recent_file_items(const nlohmann::json& prefs, std::size_t limit) {
  nlohmann::json record = prefs;
  if (record.is_string()) record = nlohmann::json::parse(record.get<std::string>(), nullptr, false);
  std::vector<RecentItem> items;
  if (!record.is_object()) return items;
  auto list = record.find("recentFiles");
  if (list == record.end() || !list->is_array()) return items;
  for (const auto& entry : *list) {
    if (items.size() >= limit) break;
    if (!entry.is_string()) continue;
    std::string path = entry.get<std::string>();
    if (path.empty()) continue;
    // The base name, as the page's recents list shows it; the whole path
    // when it ends in a separator.
    const auto cut = path.find_last_of("/\\");
    std::string label = cut == std::string::npos ? path : path.substr(cut + 1);
    if (label.empty()) label = path;
    items.push_back({"file.openRecent:" + path, std::move(label), std::move(path)});
  }
  // Two files of one name are told apart by their whole paths.
  std::vector<std::string> labels;
  for (const RecentItem& item : items) labels.push_back(item.label);
  for (RecentItem& item : items)
    if (std::count(labels.begin(), labels.end(), item.label) > 1) item.label = item.path;
  return items;
}

}  // namespace tolvane::bridge
