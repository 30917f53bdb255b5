/*
 * Checks the menu bar's table and the functions that turn item ids, recent files and check states
 * into what the menu shows and sends. menu_bar() supplies the data: small helpers flatten it to
 * strings for comparison with layouts written out by hand, and later tests walk it directly for
 * rules that span the whole bar. menu_event() links the two halves, since an id in the table is of
 * use only if it is routed to the page or carries a standard action. Recent files and check states
 * arrive as JSON, so malformed values are fed in as well and must give an empty result. The tests
 * share no state and can run in any order.
 */
#include "bridge/menu_table.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tolvane::bridge::HostEvent;
using tolvane::bridge::menu_bar;
using tolvane::bridge::menu_event;
using tolvane::bridge::MenuItem;
using tolvane::bridge::MenuItemKind;
using tolvane::bridge::StandardAction;

// Two ids, app_quit and close_tab, have events of their own with a null payload and must match
// whole: "app_quit " and "close_tab:1" give nothing. The other routed ids go by a lower-case
// prefix up to the dot and are sent on complete as the payload of ne:menu, so
// "file.openRecent:/tmp/a.md" arrives with its path.
TEST(MenuTable, EventForEachItemId) {
  // An empty event means that the id sends nothing.
  struct Case {
    std::string id;
    std::optional<HostEvent> event;
  };
  // The near misses fix where the prefix ends: "file." is routed with nothing after the dot, while
  // "file" and "fil" are not. The std. ids must stay without an event, because those items carry a
  // standard action instead.
  const Case cases[] = {
      {"app_quit", HostEvent{"ne:menu-quit", nullptr}},
      {"close_tab", HostEvent{"ne:close-tab", nullptr}},
      {"file.open", HostEvent{"ne:menu", "file.open"}},
      {"file.exportPdf", HostEvent{"ne:menu", "file.exportPdf"}},
      {"mode.read", HostEvent{"ne:menu", "mode.read"}},
      {"view.theme", HostEvent{"ne:menu", "view.theme"}},
      {"read.print", HostEvent{"ne:menu", "read.print"}},
      {"file.", HostEvent{"ne:menu", "file."}},
      {"file.openRecent:/tmp/a.md", HostEvent{"ne:menu", "file.openRecent:/tmp/a.md"}},
      {"fil", std::nullopt},
      {"file", std::nullopt},
      {"", std::nullopt},
      {"edit.find", HostEvent{"ne:menu", "edit.find"}},
      {"edit", std::nullopt},
      {"go.symbol", HostEvent{"ne:menu", "go.symbol"}},
      {"format.bold", HostEvent{"ne:menu", "format.bold"}},
      {"table.rowBelow", HostEvent{"ne:menu", "table.rowBelow"}},
      {"go", std::nullopt},
      {"enc.reopen", HostEvent{"ne:menu", "enc.reopen"}},
      {"enc.save", HostEvent{"ne:menu", "enc.save"}},
      {"eol.pick", HostEvent{"ne:menu", "eol.pick"}},
      {"enc", std::nullopt},
      {"eol", std::nullopt},
      {"help.shortcuts", HostEvent{"ne:menu", "help.shortcuts"}},
      {"help", std::nullopt},
      {"File.open", std::nullopt},
      {"app_quit ", std::nullopt},
      {"close_tab:1", std::nullopt},
      {"tab.select:2", std::nullopt},
      {"std.copy", std::nullopt},
      {"std.fullscreen", std::nullopt},
      {"std.minimize", std::nullopt},
      {"std.about", std::nullopt},
  };
  // The quotes make an empty id or a trailing space visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(menu_event(c.id), c.event) << '"' << c.id << '"';
}

// Keeps the bar's order, so the comparison also fails when a menu has only moved.
std::vector<std::string> titles() {
  std::vector<std::string> out;
  for (const auto& m : menu_bar()) out.emplace_back(m.title);
  return out;
}

// The title is matched with its mnemonic underscore, as in "F_ormat". The result refers to the
// table's own entry, so menu_bar() must hand out storage that outlives this call.
const tolvane::bridge::Menu& menu(std::string_view title) {
  for (const auto& m : menu_bar())
    if (m.title == title) return m;
  // A mistyped title ends the test here with its name, rather than passing for a menu with no
  // items.
  throw std::runtime_error("no menu " + std::string(title));
}

// Each menu as "id label accelerator" rows ("-" for separators), so a glance
// shows the whole bar; "(page)" marks keys that go through the page first,
// in order with the typed text.
std::vector<std::string> rows(std::string_view title) {
  std::vector<std::string> out;
  for (const MenuItem& item : menu(title).items) {
    if (item.kind == MenuItemKind::Separator) {
      out.emplace_back("-");
      continue;
    }
    // Submenus are not nested in the table: their items follow the opening item in the same flat
    // list until this end marker, shown as "<".
    if (item.kind == MenuItemKind::SubmenuEnd) {
      out.emplace_back("<");
      continue;
    }
    // The parts are added in a fixed order that the expected rows must follow: id, label,
    // accelerator, key owner, kind. For example, file.new gives "file.new | _New | <Control>n
    // (page)".
    std::string row = std::string(item.id) + " | " + std::string(item.label);
    if (!item.accelerator.empty()) row += " | " + std::string(item.accelerator);
    // The owner is printed even when there is no accelerator, so a plain row such as "table.insert
    // | Insert _Table" also proves that neither the page nor the editor is set as its owner.
    if (item.shortcut == tolvane::bridge::ShortcutOwner::Page) row += " (page)";
    if (item.shortcut == tolvane::bridge::ShortcutOwner::Editor) row += " (editor)";
    // Only these two kinds are marked. Standard and Recent items look like ordinary rows here;
    // their kinds are checked in the test of standard items.
    if (item.kind == MenuItemKind::Check) row += " [check]";
    if (item.kind == MenuItemKind::Submenu) row += " >";
    out.push_back(row);
  }
  return out;
}

using Rows = std::vector<std::string>;

// Compares whole menus in order, so an item that is added, moved, relabelled or given another key
// fails until its row here is changed too.
TEST(MenuBar, ItemsLabelsAndAccelerators) {
  // No application menu on this desktop: Quit ends File, About is in Help.
  EXPECT_EQ(titles(), (Rows{"_File", "_Edit", "F_ormat", "_View", "_Window", "_Help"}));
  // The bytes E2 80 A6 are the ellipsis in UTF-8. A hex escape takes in every hex digit after it,
  // so a label with a digit or a letter from a to f straight after the ellipsis would need its
  // literal split in two.
  EXPECT_EQ(rows("_File"), (Rows{
                               "file.new | _New | <Control>n (page)",
                               "file.open | _Open\xE2\x80\xA6 | <Control>o (page)",
                               "file.openRecent | Open _Recent",
                               "file.openFolder | Open Fol_der\xE2\x80\xA6",
                               "-",
                               "file.save | _Save | <Control>s (page)",
                               "file.saveAs | Save _As\xE2\x80\xA6 | <Control><Shift>s (page)",
                               "enc.reopen | Reopen with _Encoding\xE2\x80\xA6",
                               "enc.save | Save wit_h Encoding\xE2\x80\xA6",
                               "eol.pick | Change _Line Endings\xE2\x80\xA6",
                               "-",
                               "close_tab | _Close Tab | <Control>w (page)",
                               "read.print | _Print\xE2\x80\xA6 | <Control>p (page)",
                               "file.export | E_xport >",
                               "file.exportPdf | _PDF\xE2\x80\xA6",
                               "file.exportHtml | _HTML\xE2\x80\xA6",
                               "-",
                               "file.exportDocx | _Word (DOCX)\xE2\x80\xA6",
                               "file.exportOdt | _OpenDocument Text (ODT)\xE2\x80\xA6",
                               "file.exportEpub | _EPUB\xE2\x80\xA6",
                               "file.exportLatex | _LaTeX\xE2\x80\xA6",
                               "file.exportPandocHtml | HTML through pando_c\xE2\x80\xA6",
                               "<",
                               "-",
                               "file.reopenSession | Reopen _Files at Start [check]",
                               "-",
                               "app_quit | _Quit | <Control>q (page)",
                           }));
  // The editor owns the editing keys: an accelerator here would take them.
  EXPECT_EQ(rows("_Edit"), (Rows{
                               "std.undo | _Undo",
                               "std.redo | _Redo",
                               "-",
                               "std.cut | Cu_t",
                               "std.copy | _Copy",
                               "std.paste | _Paste",
                               "std.selectAll | Select _All",
                               "read.copyHtml | Cop_y as HTML | <Control><Shift>c (page)",
                               "-",
                               "edit.find | _Find\xE2\x80\xA6 | <Control>f (page)",
                               "edit.replace | R_eplace\xE2\x80\xA6 | <Control>h (page)",
                               "edit.findInFolder | Find in F_older\xE2\x80\xA6",
                               "-",
                               "edit.duplicateLine | _Duplicate Line | <Shift><Alt>Down (editor)",
                               "edit.moveLineUp | _Move Line Up | <Alt>Up (editor)",
                               "edit.moveLineDown | Move Line Do_wn | <Alt>Down (editor)",
                               "-",
                               "go.symbol | Go to _Heading or Symbol\xE2\x80\xA6 | <Control><Shift>o (page)",
                               "-",
                               "view.preferences | Prefere_nces\xE2\x80\xA6 | <Control>comma (page)",
                           }));
  // Where a letter is taken, the mnemonic moves inside the word: "Add Row Belo_w" uses w because b
  // belongs to Bold. The title itself marks o, as f is File's.
  EXPECT_EQ(rows("F_ormat"), (Rows{
                                 "format.bold | _Bold | <Control>b (page)",
                                 "format.italic | _Italic | <Control>i (page)",
                                 "format.strike | _Strikethrough | <Control><Shift>x (page)",
                                 "format.code | Inline _Code | <Control>e (page)",
                                 "format.link | _Link | <Control><Shift>k (page)",
                                 "-",
                                 "table.insert | Insert _Table",
                                 "table.rowAbove | Add Row _Above",
                                 "table.rowBelow | Add Row Belo_w",
                                 "table.columnLeft | Add Column Le_ft",
                                 "table.columnRight | Add Column _Right",
                                 "-",
                                 "table.rowUp | Move Row _Up",
                                 "table.rowDown | Move Row _Down",
                                 "table.columnMoveLeft | _Move Column Left",
                                 "table.columnMoveRight | Move Column Ri_ght",
                                 "-",
                                 "table.rowRemove | Remo_ve Row",
                                 "table.columnRemove | Remove Colum_n",
                                 "table.align | Line U_p Table Columns",
                             }));
  // F11 has no owner mark, unlike the other keys in this menu: full screen is a standard action
  // and does not pass through the page first. The items labelled Toggle or Switch are not check
  // items, so they show no state.
  EXPECT_EQ(rows("_View"), (Rows{
                               "mode.source | _Source | <Control>1 (page)",
                               "mode.live | _Live Preview | <Control>2 (page)",
                               "mode.read | _Read | <Control>3 (page)",
                               "-",
                               "view.fontSizeUp | Zoom _In | <Control>plus (page)",
                               "view.fontSizeDown | Zoom _Out | <Control>minus (page)",
                               "view.fontSizeReset | Reset _Zoom | <Control>0 (page)",
                               "-",
                               "view.wrap | _Word Wrap [check]",
                               "view.lineNumbers | Line _Numbers [check]",
                               "view.theme | Switch _Theme",
                               "view.spelling | S_pell Check [check]",
                               "view.outline | Outlin_e in Read [check]",
                               "-",
                               "view.focus | Focus _Mode [check]",
                               "view.focusSentence | Fo_cus on the Sentence [check]",
                               "view.typewriter | T_ypewriter Mode [check]",
                               "view.goal | Session _Goal\xE2\x80\xA6",
                               "-",
                               "view.sidePanel | Toggle Si_de Panel",
                               "view.hiddenFiles | Toggle _Hidden and Ignored Files",
                               "-",
                               "std.fullscreen | _Full Screen | F11",
                           }));
  EXPECT_EQ(rows("_Window"), (Rows{"std.minimize | Mi_nimize", "std.zoom | _Zoom"}));
  EXPECT_EQ(rows("_Help"), (Rows{"help.shortcuts | _Keyboard Shortcuts | F1 (page)", "std.about | _About Tolvane"}));
}

// Alt with a title's letter opens that menu, and in an open menu an item's
// letter chooses it: every title and item has one, never twice in one place.
TEST(MenuBar, MnemonicsAreThereAndDistinct) {
  // Gives the lower-case letter after the underscore, so "E_xport" gives x, and expects exactly
  // one underscore. With none, at is npos and at + 1 wraps to 0; the second search then covers the
  // whole label and finds nothing, so only the first check reports it.
  auto letter = [](std::string_view label) {
    const auto at = label.find('_');
    EXPECT_NE(at, std::string_view::npos) << label;
    EXPECT_EQ(label.find('_', at + 1), std::string_view::npos) << label;
    // The question mark stands in for a missing letter and keeps the index inside the label when
    // the underscore is absent or comes last.
    return at == std::string_view::npos || at + 1 >= label.size() ? '?' : char(std::tolower(label[at + 1]));
  };
  std::set<char> titles;
  for (const auto& m : menu_bar()) {
    EXPECT_TRUE(titles.insert(letter(m.title)).second) << m.title;
    // A submenu's letters are its own; the menu's go on after it.
    std::set<char> items;
    // One inner set and one flag are enough for a single level of submenus. A submenu inside
    // another would need a stack, because the end marker goes straight back to the menu's own
    // letters.
    std::set<char> inner;
    bool in_submenu = false;
    for (const MenuItem& item : m.items) {
      if (item.kind == MenuItemKind::Separator) continue;
      if (item.kind == MenuItemKind::SubmenuEnd) {
        in_submenu = false;
        continue;
      }
      // The item that opens a submenu is counted before the flag is set, so Export's x belongs to
      // File. The items after it go to the inner set, which is why _PDF may use p although _Print
      // has it in File.
      EXPECT_TRUE((in_submenu ? inner : items).insert(letter(item.label)).second) << item.label;
      if (item.kind == MenuItemKind::Submenu) {
        in_submenu = true;
        // Each submenu starts afresh, so two submenus of one menu may use the same letters.
        inner.clear();
      }
    }
  }
  // None is a letter the editor binds with Alt (Alt+L selects the line,
  // Alt+U undoes a selection, Shift+Alt+A comments a block).
  for (char editor_key : {'l', 'u', 'a'}) EXPECT_EQ(titles.count(editor_key), 0u) << editor_key;
}

// Only a JSON boolean counts as a state. No value is kept apart from false, so a missing or
// malformed entry is not taken for a report that the setting is off.
TEST(MenuBar, CheckItemsTakeThePagesReport) {
  using tolvane::bridge::checked_state;
  // Braced pairs that each start with a string build a JSON object, here with a true, a false and
  // a value of the wrong type. view.outline is left out on purpose for the missing case below.
  const json report = {{"view.wrap", true}, {"view.lineNumbers", false}, {"view.spelling", "yes"}};
  EXPECT_EQ(checked_state(report, "view.wrap"), std::optional<bool>(true));
  EXPECT_EQ(checked_state(report, "view.lineNumbers"), std::optional<bool>(false));
  EXPECT_EQ(checked_state(report, "view.spelling"), std::nullopt);
  EXPECT_EQ(checked_state(report, "view.outline"), std::nullopt);
  // Keyed access with at() throws on JSON that is not an object, so such reports must be caught
  // first. The bare string equals the id asked for, and still must not count as checked.
  for (const json& nothing : {json(nullptr), json::array({true}), json("view.wrap")})
    EXPECT_EQ(checked_state(nothing, "view.wrap"), std::nullopt) << nothing.dump();
  // Every check item is a setting the page can report on and turn.
  for (const auto& m : menu_bar())
    for (const MenuItem& item : m.items)
      if (item.kind == MenuItemKind::Check) {
        EXPECT_TRUE(menu_event(item.id).has_value()) << item.id;
      }
}

// Each item that can be chosen works in one way: a standard item has an action and no event, the
// others an event and no action. An item with both would act twice, and one with neither would do
// nothing.
TEST(MenuBar, StandardItemsActOnTheirOwnAndItemsSendEvents) {
  // Looked up from the bar's items only, so an entry here without an item goes unnoticed in this
  // test; the row lists above catch an item that has gone.
  const std::map<std::string, StandardAction> standard = {
      {"std.about", StandardAction::About},         {"std.undo", StandardAction::Undo},
      {"std.redo", StandardAction::Redo},           {"std.cut", StandardAction::Cut},
      {"std.copy", StandardAction::Copy},           {"std.paste", StandardAction::Paste},
      {"std.selectAll", StandardAction::SelectAll}, {"std.fullscreen", StandardAction::Fullscreen},
      {"std.minimize", StandardAction::Minimize},   {"std.zoom", StandardAction::Zoom},
  };
  // Any run of modifiers, then one key, and the whole text must match: "<Control><Shift>s" passes,
  // "<Control>S" does not. A key with another name, such as Left, has to be added here before an
  // item can use it.
  const std::regex accel(R"((<(Control|Shift|Alt)>)*([a-z0-9]|F[0-9]+|plus|minus|comma|Up|Down))");
  // Gathered over all menus, since an id is routed without its menu.
  std::set<std::string> ids;
  for (const auto& m : menu_bar()) {
    for (const MenuItem& item : m.items) {
      SCOPED_TRACE(std::string(item.id));
      if (item.kind == MenuItemKind::Separator || item.kind == MenuItemKind::SubmenuEnd) {
        // rows() prints these kinds as a bare "-" or "<", so a stray id, label or key on them
        // would show up only here.
        EXPECT_TRUE(item.id.empty() && item.label.empty() && item.accelerator.empty());
        continue;
      }
      EXPECT_TRUE(ids.insert(std::string(item.id)).second) << "ids are unique";
      const std::string label(item.label);
      EXPECT_EQ(label.find("..."), std::string::npos) << "an ellipsis is one character";
      if (!item.accelerator.empty()) {
        EXPECT_TRUE(std::regex_match(std::string(item.accelerator), accel));
      }
      // The bare id is the stem of the entries' ids, which add a colon and the path. This kind
      // skips the action and event checks below.
      if (item.kind == MenuItemKind::Recent) {
        EXPECT_EQ(item.id, "file.openRecent");
        continue;
      }
      if (item.kind == MenuItemKind::Standard) {
        // Stops the test on an unknown id, because the at() below would throw for it.
        ASSERT_EQ(standard.count(std::string(item.id)), 1u);
        EXPECT_EQ(item.action, standard.at(std::string(item.id)));
        EXPECT_EQ(menu_event(item.id), std::nullopt);
      } else {
        EXPECT_EQ(item.action, StandardAction::None);
        // Check items and the item that opens a submenu come through here too, so file.export
        // needs a routed id just as its entries do.
        EXPECT_TRUE(menu_event(item.id).has_value());
      }
    }
  }
}

TEST(MenuBar, OpenRecentListsTheStoredRecentFiles) {
  using tolvane::bridge::recent_file_items;
  using tolvane::bridge::RecentItem;
  // The number and the empty string are dropped and the other entries keep their order, so five
  // stored values give three items. The theme key beside the list is ignored.
  const json stored = {{"theme", "ink"}, {"recentFiles", {"/home/me/notes.md", 7, "", "relative.txt", "/srv/a b/"}}};
  // Each item holds the id, the label and the whole path. The label is what follows the last
  // slash: "/home/me/notes.md" gives "notes.md". A path ending in a slash has nothing there, so
  // "/srv/a b/" is shown whole.
  const std::vector<RecentItem> expected = {
      {"file.openRecent:/home/me/notes.md", "notes.md", "/home/me/notes.md"},
      {"file.openRecent:relative.txt", "relative.txt", "relative.txt"},
      {"file.openRecent:/srv/a b/", "/srv/a b/", "/srv/a b/"},
  };
  EXPECT_EQ(recent_file_items(stored), expected);
  // The page may have stored the record as its JSON text.
  EXPECT_EQ(recent_file_items(json(stored.dump())), expected);
  // The second argument caps the list; with 1, just the first entry is left.
  EXPECT_EQ(recent_file_items(stored, 1), std::vector<RecentItem>(expected.begin(), expected.begin() + 1));
  // Two files of one name show their whole paths.
  const json twins = {{"recentFiles", {"/a/notes.md", "notes.md", "/b/todo.txt"}}};
  std::vector<std::string> labels;
  for (const RecentItem& item : recent_file_items(twins)) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"/a/notes.md", "notes.md", "todo.txt"}));
  // Null, text that does not parse, a string in place of the list and a bare array all give an
  // empty list rather than an exception.
  for (const json& nothing : {json(nullptr), json("not json"), json{{"recentFiles", "a.md"}}, json::array()})
    EXPECT_TRUE(recent_file_items(nothing).empty()) << nothing.dump();
  // Every entry is routed to the page as the id it opens the file by.
  EXPECT_EQ(menu_event(expected[0].id), (HostEvent{"ne:menu", "file.openRecent:/home/me/notes.md"}));
}

}  // namespace
