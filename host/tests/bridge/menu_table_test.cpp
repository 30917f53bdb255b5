#include "bridge/menu_table.hpp"

#include <gtest/gtest.h>

#include <map>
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

TEST(MenuTable, EventForEachItemId) {
  struct Case {
    std::string id;
    std::optional<HostEvent> event;
  };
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
      {"File.open", std::nullopt},
      {"app_quit ", std::nullopt},
      {"close_tab:1", std::nullopt},
      {"tab.select:2", std::nullopt},
      {"std.copy", std::nullopt},
      {"std.fullscreen", std::nullopt},
      {"std.minimize", std::nullopt},
      {"std.about", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_event(c.id), c.event) << '"' << c.id << '"';
}

std::vector<std::string> titles() {
  std::vector<std::string> out;
  for (const auto& m : menu_bar()) out.emplace_back(m.title);
  return out;
}

const tolvane::bridge::Menu& menu(std::string_view title) {
  for (const auto& m : menu_bar())
    if (m.title == title) return m;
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
    std::string row = std::string(item.id) + " | " + std::string(item.label);
    if (!item.accelerator.empty()) row += " | " + std::string(item.accelerator);
    if (item.shortcut == tolvane::bridge::ShortcutOwner::Page) row += " (page)";
    out.push_back(row);
  }
  return out;
}

using Rows = std::vector<std::string>;

TEST(MenuBar, ItemsLabelsAndAccelerators) {
  // No application menu on this desktop: Quit ends File, About is in Help.
  EXPECT_EQ(titles(), (Rows{"File", "Edit", "Format", "View", "Window", "Help"}));
  EXPECT_EQ(rows("File"), (Rows{
                              "file.new | New | <Control>n (page)",
                              "file.open | Open\xE2\x80\xA6 | <Control>o (page)",
                              "file.openRecent | Open Recent",
                              "-",
                              "file.save | Save | <Control>s (page)",
                              "file.saveAs | Save As\xE2\x80\xA6 | <Control><Shift>s (page)",
                              "enc.reopen | Reopen with Encoding\xE2\x80\xA6",
                              "enc.save | Save with Encoding\xE2\x80\xA6",
                              "eol.pick | Change Line Endings\xE2\x80\xA6",
                              "-",
                              "close_tab | Close Tab | <Control>w (page)",
                              "read.print | Print\xE2\x80\xA6 | <Control>p (page)",
                              "file.exportPdf | Export as PDF\xE2\x80\xA6",
                              "-",
                              "file.reopenSession | Toggle Reopening Files at Start",
                              "-",
                              "app_quit | Quit | <Control>q (page)",
                          }));
  // The editor owns the editing keys: an accelerator here would take them.
  EXPECT_EQ(rows("Edit"),
            (Rows{"std.undo | Undo", "std.redo | Redo", "-", "std.cut | Cut", "std.copy | Copy", "std.paste | Paste",
                  "std.selectAll | Select All", "-", "edit.find | Find\xE2\x80\xA6 | <Control>f (page)",
                  "edit.replace | Replace\xE2\x80\xA6 | <Control>h (page)", "-",
                  "go.symbol | Go to Heading or Symbol\xE2\x80\xA6 | <Control><Shift>o (page)", "-",
                  "view.preferences | Preferences\xE2\x80\xA6 | <Control>comma (page)"}));
  EXPECT_EQ(rows("Format"), (Rows{
                                "format.bold | Bold | <Control>b (page)",
                                "format.italic | Italic | <Control>i (page)",
                                "format.strike | Strikethrough | <Control><Shift>x (page)",
                                "format.code | Inline Code | <Control>e (page)",
                                "format.link | Link | <Control><Shift>k (page)",
                                "-",
                                "table.insert | Insert Table",
                                "table.rowAbove | Add Row Above",
                                "table.rowBelow | Add Row Below",
                                "table.columnLeft | Add Column Left",
                                "table.columnRight | Add Column Right",
                                "-",
                                "table.rowUp | Move Row Up",
                                "table.rowDown | Move Row Down",
                                "table.columnMoveLeft | Move Column Left",
                                "table.columnMoveRight | Move Column Right",
                                "-",
                                "table.rowRemove | Remove Row",
                                "table.columnRemove | Remove Column",
                                "table.align | Line Up Table Columns",
                            }));
  EXPECT_EQ(rows("View"), (Rows{
                              "mode.source | Source | <Control>1 (page)",
                              "mode.live | Live Preview | <Control>2 (page)",
                              "mode.read | Read | <Control>3 (page)",
                              "-",
                              "view.fontSizeUp | Zoom In | <Control>plus (page)",
                              "view.fontSizeDown | Zoom Out | <Control>minus (page)",
                              "view.fontSizeReset | Reset Zoom | <Control>0 (page)",
                              "-",
                              "view.wrap | Toggle Word Wrap",
                              "view.lineNumbers | Toggle Line Numbers",
                              "view.theme | Switch Theme",
                              "view.spelling | Toggle Spell Check",
                              "view.outline | Toggle Outline in Read",
                              "-",
                              "view.focus | Toggle Focus Mode",
                              "view.focusSentence | Toggle Focus on the Sentence",
                              "view.typewriter | Toggle Typewriter Mode",
                              "view.goal | Set Session Goal\xE2\x80\xA6",
                              "-",
                              "std.fullscreen | Full Screen | F11",
                          }));
  EXPECT_EQ(rows("Window"), (Rows{"std.minimize | Minimize", "std.zoom | Zoom"}));
  EXPECT_EQ(rows("Help"), (Rows{"std.about | About Tolvane"}));
}

TEST(MenuBar, StandardItemsActOnTheirOwnAndItemsSendEvents) {
  const std::map<std::string, StandardAction> standard = {
      {"std.about", StandardAction::About},         {"std.undo", StandardAction::Undo},
      {"std.redo", StandardAction::Redo},           {"std.cut", StandardAction::Cut},
      {"std.copy", StandardAction::Copy},           {"std.paste", StandardAction::Paste},
      {"std.selectAll", StandardAction::SelectAll}, {"std.fullscreen", StandardAction::Fullscreen},
      {"std.minimize", StandardAction::Minimize},   {"std.zoom", StandardAction::Zoom},
  };
  const std::regex accel(R"((<(Control|Shift|Alt)>)*([a-z0-9]|F[0-9]+|plus|minus|comma))");
  std::set<std::string> ids;
  for (const auto& m : menu_bar()) {
    for (const MenuItem& item : m.items) {
      SCOPED_TRACE(std::string(item.id));
      if (item.kind == MenuItemKind::Separator) {
        EXPECT_TRUE(item.id.empty() && item.label.empty() && item.accelerator.empty());
        continue;
      }
      EXPECT_TRUE(ids.insert(std::string(item.id)).second) << "ids are unique";
      const std::string label(item.label);
      EXPECT_EQ(label.find("..."), std::string::npos) << "an ellipsis is one character";
      if (!item.accelerator.empty()) {
        EXPECT_TRUE(std::regex_match(std::string(item.accelerator), accel));
      }
      if (item.kind == MenuItemKind::Recent) {
        EXPECT_EQ(item.id, "file.openRecent");
        continue;
      }
      if (item.kind == MenuItemKind::Standard) {
        ASSERT_EQ(standard.count(std::string(item.id)), 1u);
        EXPECT_EQ(item.action, standard.at(std::string(item.id)));
        EXPECT_EQ(menu_event(item.id), std::nullopt);
      } else {
        EXPECT_EQ(item.action, StandardAction::None);
        EXPECT_TRUE(menu_event(item.id).has_value());
      }
    }
  }
}

TEST(MenuBar, OpenRecentListsTheStoredRecentFiles) {
  using tolvane::bridge::recent_file_items;
  using tolvane::bridge::RecentItem;
  const json stored = {{"theme", "ink"}, {"recentFiles", {"/home/me/notes.md", 7, "", "relative.txt", "/srv/a b/"}}};
  const std::vector<RecentItem> expected = {
      {"file.openRecent:/home/me/notes.md", "notes.md", "/home/me/notes.md"},
      {"file.openRecent:relative.txt", "relative.txt", "relative.txt"},
      {"file.openRecent:/srv/a b/", "/srv/a b/", "/srv/a b/"},
  };
  EXPECT_EQ(recent_file_items(stored), expected);
  // The page may have stored the record as its JSON text.
  EXPECT_EQ(recent_file_items(json(stored.dump())), expected);
  EXPECT_EQ(recent_file_items(stored, 1), std::vector<RecentItem>(expected.begin(), expected.begin() + 1));
  // Two files of one name show their whole paths.
  const json twins = {{"recentFiles", {"/a/notes.md", "notes.md", "/b/todo.txt"}}};
  std::vector<std::string> labels;
  for (const RecentItem& item : recent_file_items(twins)) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"/a/notes.md", "notes.md", "todo.txt"}));
  for (const json& nothing : {json(nullptr), json("not json"), json{{"recentFiles", "a.md"}}, json::array()})
    EXPECT_TRUE(recent_file_items(nothing).empty()) << nothing.dump();
  // Every entry is routed to the page as the id it opens the file by.
  EXPECT_EQ(menu_event(expected[0].id), (HostEvent{"ne:menu", "file.openRecent:/home/me/notes.md"}));
}

}  // namespace
