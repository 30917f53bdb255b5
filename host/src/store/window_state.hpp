#pragma once
// The main window's size and state between runs: a small JSON file of the
// host's own in the user's state folder, apart from the page's preferences.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::store {

struct WindowState {
  static constexpr int kDefaultWidth = 900;
  static constexpr int kDefaultHeight = 640;
  static constexpr int kMinWidth = 480;
  static constexpr int kMinHeight = 360;

  int width = kDefaultWidth;  // the size when neither maximised nor full screen
  int height = kDefaultHeight;
  bool maximized = false;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

inline constexpr std::string_view kWindowStateFile = "window.json";

// The state in a file's text; a field that is missing or does not fit takes
// its default, so a damaged file gives the first-run window.
WindowState parse_window_state(std::string_view text);
std::string window_state_text(const WindowState& state);

// The state to open with on a screen whose work area is area_width by
// area_height: a remembered size larger than the area or below the minimum
// falls back to the default size; the flags are kept.
WindowState fit_to_screen(WindowState state, int area_width, int area_height);

// Reads folder/window.json; no file gives the defaults.
WindowState read_window_state(const std::string& folder);
// Replaces folder/window.json atomically, creating the folder when needed.
Status write_window_state(const std::string& folder, const WindowState& state);

}  // namespace tolvane::store
