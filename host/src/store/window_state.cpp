/*
 * Turns the window's size and flags into JSON text and back, and moves that text to and from a
 * file in a given folder. Reading runs from read_window_state, which bounds what it takes from
 * disk, to parse_window_state, which settles each field on its own. No state is kept between
 * calls. fit_to_screen does no reading of its own, so the caller applies it once the work area is
 * known.
 */
#include "store/window_state.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "documents/document_file.hpp"
#include "documents/file_io.hpp"

namespace tolvane::store {

namespace {

using nlohmann::json;

// Accepts 1 to 99999. The value is range-checked as a long long before it is narrowed to int;
// 900.5 or "900" is not an integer and gives the fallback.
int size_field(const json& record, const char* name, int fallback) {
  auto it = record.find(name);
  if (it == record.end() || !it->is_number_integer()) return fallback;
  const auto value = it->get<long long>();
  return value > 0 && value < 100000 ? static_cast<int>(value) : fallback;
}

bool flag_field(const json& record, const char* name) {
  auto it = record.find(name);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

WindowState parse_window_state(std::string_view text) {
  WindowState state;
  // With exceptions off, broken text yields a discarded value, which is not an object either.
  const json record = json::parse(text, nullptr, false);
  if (!record.is_object()) return state;
  state.width = size_field(record, "width", WindowState::kDefaultWidth);
  state.height = size_field(record, "height", WindowState::kDefaultHeight);
  state.maximized = flag_field(record, "maximized");
  state.fullscreen = flag_field(record, "fullscreen");
  return state;
}

std::string window_state_text(const WindowState& state) {
  const json record = {{"width", state.width},
                       {"height", state.height},
                       {"maximized", state.maximized},
                       {"fullscreen", state.fullscreen}};
  return record.dump(2) + "\n";
}

WindowState fit_to_screen(WindowState state, int area_width, int area_height) {
  const bool fits = state.width >= WindowState::kMinWidth && state.height >= WindowState::kMinHeight &&
                    state.width <= area_width && state.height <= area_height;
  // Width and height are replaced together: 1200 by 700 on a 1024 by 768 area becomes 900 by 640.
  if (!fits) {
    state.width = WindowState::kDefaultWidth;
    state.height = WindowState::kDefaultHeight;
  }
  return state;
}

WindowState read_window_state(const std::string& folder) {
  const auto path = std::filesystem::path(folder) / kWindowStateFile;
  // Only a regular file: a FIFO in its place must not hold up the start.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // The file is a few lines; anything much larger is not ours.
  std::string text(4097, '\0');
  // One byte past the limit is requested, so 4096 bytes pass and 4097 are seen as too many.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > 4096) return {};
  return parse_window_state(text);
}

Status write_window_state(const std::string& folder, const WindowState& state) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return documents::file_io::io_failure(ec.value());
  return documents::replace_file((std::filesystem::path(folder) / kWindowStateFile).string(), window_state_text(state));
}

}  // namespace tolvane::store
