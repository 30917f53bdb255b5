/*
 * Holds the menu bar as constant tables and answers what a menu needs at run time: which event a
 * chosen item sends, whether an item is ticked, and which files the recent list shows. Item ids
 * tie these together: the tables give them, menu_event routes them by prefix, checked_state looks
 * them up in a JSON object, and recent_file_items builds ids under "file." so that they route the
 * same way.
 */
#include "bridge/menu_table.hpp"

#include <algorithm>
#include <array>

namespace tolvane::bridge {

// The two exact ids have no area prefix and send a null payload. For the others the whole id is
// the payload, so "file.openRecent:/a/b.md" matches "file." and brings its path to the page. An id
// in a new area sends nothing until its prefix, dot included, is added to this list.
std::optional<HostEvent> menu_event(std::string_view item_id) {
  if (item_id == "app_quit") return HostEvent{"ne:menu-quit", nullptr};
  if (item_id == "close_tab") return HostEvent{"ne:close-tab", nullptr};
  for (std::string_view area :
       {"file.", "mode.", "view.", "read.", "edit.", "go.", "enc.", "eol.", "help.", "format.", "table."})
    if (item_id.starts_with(area)) return HostEvent{"ne:menu", std::string(item_id)};
  return std::nullopt;
}

// An empty result means the state is unknown, which a caller can tell from false: it comes back
// when checks isn't an object, lacks the id or holds something other than a boolean for it, such
// as 1 or "true".
std::optional<bool> checked_state(const nlohmann::json& checks, std::string_view item_id) {
  if (!checks.is_object()) return std::nullopt;
  const auto found = checks.find(std::string(item_id));
  if (found == checks.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

namespace {

using K = MenuItemKind;
using S = StandardAction;
// Keys that go through the page first. Its command table binds all of them
// but Quit (Mod-n, Mod-s, Mod-1, ...); Quit goes that way too, so that it
// comes after the keys typed before it and the quit sees their text.
constexpr ShortcutOwner kPage = ShortcutOwner::Page;
// The editor's line keys: shown so that they can be learned, never caught.
constexpr ShortcutOwner kEditor = ShortcutOwner::Editor;

constexpr MenuItem separator() { return {K::Separator, {}, {}, {}}; }

// Standard items get ids outside the routed areas ("std."), so that even a
// shell that passed them to menu_event would send nothing.
constexpr MenuItem kFile[] = {
    {K::Item, "file.new", "_New", "<Control>n", S::None, kPage},
    {K::Item, "file.open", "_Open\u2026", "<Control>o", S::None, kPage},
    {K::Recent, "file.openRecent", "Open _Recent", {}},
    {K::Item, "file.openFolder", "Open Fol_der\u2026", {}},
    separator(),
    {K::Item, "file.save", "_Save", "<Control>s", S::None, kPage},
    {K::Item, "file.saveAs", "Save _As\u2026", "<Control><Shift>s", S::None, kPage},
    {K::Item, "enc.reopen", "Reopen with _Encoding\u2026", {}},
    {K::Item, "enc.save", "Save wit_h Encoding\u2026", {}},
    {K::Item, "eol.pick", "Change _Line Endings\u2026", {}},
    separator(),
    {K::Item, "close_tab", "_Close Tab", "<Control>w", S::None, kPage},
    {K::Item, "read.print", "_Print\u2026", "<Control>p", S::None, kPage},
    {K::Submenu, "file.export", "E_xport", {}},
    {K::Item, "file.exportPdf", "_PDF\u2026", {}},
    {K::Item, "file.exportHtml", "_HTML\u2026", {}},
    separator(),
    {K::Item, "file.exportDocx", "_Word (DOCX)\u2026", {}},
    {K::Item, "file.exportOdt", "_OpenDocument Text (ODT)\u2026", {}},
    {K::Item, "file.exportEpub", "_EPUB\u2026", {}},
    {K::Item, "file.exportLatex", "_LaTeX\u2026", {}},
    {K::Item, "file.exportPandocHtml", "HTML through pando_c\u2026", {}},
    {K::SubmenuEnd, {}, {}, {}},
    separator(),
    {K::Check, "file.reopenSession", "Reopen _Files at Start", {}},
    separator(),
    {K::Item, "app_quit", "_Quit", "<Control>q", S::None, kPage},
};

// An id's area needn't match its menu: "view.preferences" and "go.symbol" sit under Edit and are
// still routed by prefix.
constexpr MenuItem kEdit[] = {
    {K::Standard, "std.undo", "_Undo", {}, S::Undo},
    {K::Standard, "std.redo", "_Redo", {}, S::Redo},
    separator(),
    {K::Standard, "std.cut", "Cu_t", {}, S::Cut},
    {K::Standard, "std.copy", "_Copy", {}, S::Copy},
    {K::Standard, "std.paste", "_Paste", {}, S::Paste},
    {K::Standard, "std.selectAll", "Select _All", {}, S::SelectAll},
    {K::Item, "read.copyHtml", "Cop_y as HTML", "<Control><Shift>c", S::None, kPage},
    separator(),
    {K::Item, "edit.find", "_Find\u2026", "<Control>f", S::None, kPage},
    {K::Item, "edit.replace", "R_eplace\u2026", "<Control>h", S::None, kPage},
    {K::Item, "edit.findInFolder", "Find in F_older\u2026", {}},
    separator(),
    {K::Item, "edit.duplicateLine", "_Duplicate Line", "<Shift><Alt>Down", S::None, kEditor},
    {K::Item, "edit.moveLineUp", "_Move Line Up", "<Alt>Up", S::None, kEditor},
    {K::Item, "edit.moveLineDown", "Move Line Do_wn", "<Alt>Down", S::None, kEditor},
    separator(),
    {K::Item, "go.symbol", "Go to _Heading or Symbol\u2026", "<Control><Shift>o", S::None, kPage},
    separator(),
    {K::Item, "view.preferences", "Prefere_nces\u2026", "<Control>comma", S::None, kPage},
};

// Markdown's formatting and its tables; the page answers other documents
// with a word on where these work.
constexpr MenuItem kFormat[] = {
    {K::Item, "format.bold", "_Bold", "<Control>b", S::None, kPage},
    {K::Item, "format.italic", "_Italic", "<Control>i", S::None, kPage},
    {K::Item, "format.strike", "_Strikethrough", "<Control><Shift>x", S::None, kPage},
    {K::Item, "format.code", "Inline _Code", "<Control>e", S::None, kPage},
    {K::Item, "format.link", "_Link", "<Control><Shift>k", S::None, kPage},
    separator(),
    {K::Item, "table.insert", "Insert _Table", {}},
    {K::Item, "table.rowAbove", "Add Row _Above", {}},
    {K::Item, "table.rowBelow", "Add Row Belo_w", {}},
    {K::Item, "table.columnLeft", "Add Column Le_ft", {}},
    {K::Item, "table.columnRight", "Add Column _Right", {}},
    separator(),
    {K::Item, "table.rowUp", "Move Row _Up", {}},
    {K::Item, "table.rowDown", "Move Row _Down", {}},
    {K::Item, "table.columnMoveLeft", "_Move Column Left", {}},
    {K::Item, "table.columnMoveRight", "Move Column Ri_ght", {}},
    separator(),
    {K::Item, "table.rowRemove", "Remo_ve Row", {}},
    {K::Item, "table.columnRemove", "Remove Colum_n", {}},
    {K::Item, "table.align", "Line U_p Table Columns", {}},
};

// checked_state looks a state up under the full id, so word wrap is found as "view.wrap"; renaming
// an item here means renaming that key too.
constexpr MenuItem kView[] = {
    {K::Item, "mode.source", "_Source", "<Control>1", S::None, kPage},
    {K::Item, "mode.live", "_Live Preview", "<Control>2", S::None, kPage},
    {K::Item, "mode.read", "_Read", "<Control>3", S::None, kPage},
    separator(),
    // The text size; Window > Zoom stays the window's maximise.
    {K::Item, "view.fontSizeUp", "Zoom _In", "<Control>plus", S::None, kPage},
    {K::Item, "view.fontSizeDown", "Zoom _Out", "<Control>minus", S::None, kPage},
    {K::Item, "view.fontSizeReset", "Reset _Zoom", "<Control>0", S::None, kPage},
    separator(),
    {K::Check, "view.wrap", "_Word Wrap", {}},
    {K::Check, "view.lineNumbers", "Line _Numbers", {}},
    {K::Item, "view.theme", "Switch _Theme", {}},
    {K::Check, "view.spelling", "S_pell Check", {}},
    {K::Check, "view.outline", "Outlin_e in Read", {}},
    separator(),
    {K::Check, "view.focus", "Focus _Mode", {}},
    {K::Check, "view.focusSentence", "Fo_cus on the Sentence", {}},
    {K::Check, "view.typewriter", "T_ypewriter Mode", {}},
    {K::Item, "view.goal", "Session _Goal\u2026", {}},
    separator(),
    // Ctrl+B is the page's alone: bold in a Markdown editor, this toggle elsewhere.
    {K::Item, "view.sidePanel", "Toggle Si_de Panel", {}},
    {K::Item, "view.hiddenFiles", "Toggle _Hidden and Ignored Files", {}},
    separator(),
    {K::Standard, "std.fullscreen", "_Full Screen", "F11", S::Fullscreen},
};

constexpr MenuItem kWindow[] = {
    {K::Standard, "std.minimize", "Mi_nimize", {}, S::Minimize},
    {K::Standard, "std.zoom", "_Zoom", {}, S::Zoom},
};

constexpr MenuItem kHelp[] = {
    {K::Item, "help.shortcuts", "_Keyboard Shortcuts", "F1", S::None, kPage},
    {K::Standard, "std.about", "_About Tolvane", {}, S::About},
};

// An underscore marks the letter that picks an entry from the keyboard, as in GTK labels. A letter
// is used at most once among the titles and within a menu, with the export submenu counted by
// itself, so look for a clash when adding a label. The array size must follow the number of menus:
// more than six don't compile, fewer leave an empty one at the end.
constexpr std::array<Menu, 6> kMenuBar{{
    {"_File", kFile},
    {"_Edit", kEdit},
    {"F_ormat", kFormat},
    {"_View", kView},
    {"_Window", kWindow},
    {"_Help", kHelp},
}};

}  // namespace

// The span and the item spans inside it point into constants with static storage, so callers may
// keep them.
std::span<const Menu> menu_bar() { return kMenuBar; }

std::vector<RecentItem> recent_file_items(const nlohmann::json& prefs, std::size_t limit) {
  nlohmann::json record = prefs;
  // The preferences may come as JSON text. With exceptions turned off, bad text parses to a
  // discarded value, which the object test below turns into an empty list.
  if (record.is_string()) record = nlohmann::json::parse(record.get<std::string>(), nullptr, false);
  std::vector<RecentItem> items;
  if (!record.is_object()) return items;
  auto list = record.find("recentFiles");
  if (list == record.end() || !list->is_array()) return items;
  for (const auto& entry : *list) {
    // Counts kept entries only, so skipped ones don't use up the limit: with a limit of 2, ["", 7,
    // "/a", "/b"] still gives two items.
    if (items.size() >= limit) break;
    if (!entry.is_string()) continue;
    std::string path = entry.get<std::string>();
    if (path.empty()) continue;
    // The base name, as the page's recents list shows it; the whole path
    // when it ends in a separator.
    const auto cut = path.find_last_of("/\\");
    std::string label = cut == std::string::npos ? path : path.substr(cut + 1);
    if (label.empty()) label = path;
    // Braced initialisers run left to right, so the id is built from path before path is moved
    // away.
    items.push_back({"file.openRecent:" + path, std::move(label), std::move(path)});
  }
  // Two files of one name are told apart by their whole paths.
  std::vector<std::string> labels;
  // The labels are copied first because the loop below changes them: with /a/x.md and /b/x.md,
  // counting in items itself would find only one "x.md" left after the first change, and the
  // second would keep its short name.
  for (const RecentItem& item : items) labels.push_back(item.label);
  for (RecentItem& item : items)
    if (std::count(labels.begin(), labels.end(), item.label) > 1) item.label = item.path;
  return items;
}

}  // namespace tolvane::bridge
