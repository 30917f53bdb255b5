/*
 * Keeps one GIO monitor per watched folder and gathers their events into delayed reports.
 * on_changed adds the folder to dirty_ and restarts a single timer; when that runs out, on_quiet
 * passes the gathered paths to changed_. The signal handlers and the timer hold a bare pointer to
 * the object, so the destructor takes both down through unwatch_all.
 */
#include "folders/folder_watches.hpp"

#include <utility>

namespace tolvane::folders {
namespace {

// Long enough to gather a burst, short enough to show a change within a second.
constexpr guint kQuietMs = 150;

}  // namespace

FolderWatches::FolderWatches(std::function<void(const std::string&)> changed) : changed_(std::move(changed)) {}

FolderWatches::~FolderWatches() { unwatch_all(); }

// Watching a folder twice keeps the first monitor, so a single unwatch ends it.
bool FolderWatches::watch(const std::string& path) {
  if (monitors_.count(path)) return true;
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  if (!monitor) return false;
  g_object_set_data_full(G_OBJECT(monitor), "tolvane-folder", g_strdup(path.c_str()), g_free);
  g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), this);
  monitors_.emplace(path, monitor);
  return true;
}

void FolderWatches::unwatch(const std::string& path) {
  auto it = monitors_.find(path);
  if (it == monitors_.end()) return;
  g_signal_handlers_disconnect_by_data(it->second, this);
  g_file_monitor_cancel(it->second);
  g_object_unref(it->second);
  monitors_.erase(it);
  dirty_.erase(path);
}

void FolderWatches::unwatch_all() {
  while (!monitors_.empty()) unwatch(monitors_.begin()->first);
  if (quiet_source_) g_source_remove(std::exchange(quiet_source_, 0));
}

void FolderWatches::on_changed(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  // Content changes do not change what the tree shows.
  if (event == G_FILE_MONITOR_EVENT_CHANGED || event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT ||
      event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
    return;
  auto* self = static_cast<FolderWatches*>(data);
  const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(monitor), "tolvane-folder"));
  if (!path) return;
  self->dirty_.insert(path);
  // The timer is shared and starts over with each event that gets here: changes at 0, 100 and 200
  // ms give one report at about 350 ms, and activity in one folder also holds back the others.
  if (self->quiet_source_) g_source_remove(self->quiet_source_);
  self->quiet_source_ = g_timeout_add(kQuietMs, on_quiet, self);
}

gboolean FolderWatches::on_quiet(gpointer data) {
  auto* self = static_cast<FolderWatches*>(data);
  self->quiet_source_ = 0;
  // The set is emptied before the callbacks run, so a watch or unwatch made from changed_ cannot
  // disturb the loop.
  const auto dirty = std::exchange(self->dirty_, {});
  for (const auto& path : dirty) self->changed_(path);
  return G_SOURCE_REMOVE;
}

}  // namespace tolvane::folders
