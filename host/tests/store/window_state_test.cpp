/*
 * Checks how a saved window state is parsed, fitted to a screen and stored on disk. The first two
 * tests run tables of cases through the parser and the fitting function without touching files,
 * while the last writes a real file below the temporary directory and reads it back. Throughout,
 * input that cannot be used is expected to give a default state rather than an error.
 */
#include "store/window_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using tolvane::store::fit_to_screen;
using tolvane::store::parse_window_state;
using tolvane::store::read_window_state;
using tolvane::store::window_state_text;
using tolvane::store::WindowState;
using tolvane::store::write_window_state;

WindowState state(int w, int h, bool max = false, bool full = false) { return {w, h, max, full}; }

TEST(WindowState, ParsesWhatItWritesAndDefaultsWhatDoesNotFit) {
  struct Case {
    const char* text;
    WindowState expected;
  };
  // Fields fall back one by one: a width of 1.5e9 becomes 900 while the valid height 700 is kept.
  // Text that is empty, cut short or not an object gives 900 by 640 with both flags off.
  const Case cases[] = {
      {R"({"width":1200,"height":800,"maximized":true,"fullscreen":false})", state(1200, 800, true)},
      {R"({"width":1200,"height":800,"fullscreen":true})", state(1200, 800, false, true)},
      {R"({"width":"1200","height":-5,"maximized":"yes"})", state(900, 640)},
      {R"({"width":1.5e9,"height":700})", state(900, 700)},
      {R"([1200, 800])", state(900, 640)},
      {"", state(900, 640)},
      {"{\"width\":12", state(900, 640)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_window_state(c.text), c.expected) << c.text;
  const WindowState round = state(1024, 700, true, true);
  EXPECT_EQ(parse_window_state(window_state_text(round)), round);
}

TEST(WindowState, ASizeThatNoLongerFitsTheScreenFallsBackToTheDefault) {
  struct Case {
    WindowState saved;
    int area_w, area_h;
    WindowState expected;
  };
  // An exact fit passes, but one pixel over in either direction replaces both dimensions: 1601 by
  // 800 becomes 900 by 640, not 900 by 800. A width of 479 is refused where 480 is accepted, and
  // the flags survive the fallback.
  const Case cases[] = {
      {state(1200, 800), 1600, 1200, state(1200, 800)},
      {state(1600, 1200), 1600, 1200, state(1600, 1200)},
      {state(1601, 800), 1600, 1200, state(900, 640)},
      {state(1200, 1201, true), 1600, 1200, state(900, 640, true)},
      {state(479, 500), 1600, 1200, state(900, 640)},
      {state(480, 360, false, true), 1600, 1200, state(480, 360, false, true)},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_to_screen(c.saved, c.area_w, c.area_h), c.expected);
}

TEST(WindowState, WrittenIntoItsFolderAndReadBack) {
  // The process id keeps simultaneous runs apart.
  const auto dir = std::filesystem::temp_directory_path() / ("tolvane-window-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Neither level exists yet, so the write has to create both.
  const std::string folder = (dir / "state" / "com.tolvane.app").string();
  EXPECT_EQ(read_window_state(folder), WindowState{});
  ASSERT_TRUE(write_window_state(folder, state(1000, 700, true)));
  EXPECT_EQ(read_window_state(folder), state(1000, 700, true));
  // The replacement leaves nothing else beside the file.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u);
  {
    // Opening the file truncates it, so the 1000 by 700 saved above must not come back.
    std::ofstream big(std::filesystem::path(folder) / "window.json");
    big << std::string(5000, ' ');
  }
  EXPECT_EQ(read_window_state(folder), WindowState{});
  std::filesystem::remove_all(dir);
}

}  // namespace
