#include "shell/file_watch.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <utility>

namespace tolvane::shell {

struct FileWatch::Watched {
  FileWatch* owner;
  std::string path;
  GFileMonitor* monitor = nullptr;
  guint timer = 0;

  ~Watched() {
    if (timer) g_source_remove(timer);
    if (monitor) {
      g_signal_handlers_disconnect_by_data(monitor, this);
      g_file_monitor_cancel(monitor);
      g_object_unref(monitor);
    }
  }
};

FileWatch::FileWatch(Notify notify) : notify_(std::move(notify)) {}

FileWatch::~FileWatch() = default;

void FileWatch::watch(const std::vector<std::string>& paths) {
  const std::set<std::string> wanted(paths.begin(), paths.end());
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.count(it->first)) ++it;
    else it = watched_.erase(it);
  }
  for (const std::string& path : wanted) {
    if (path.empty() || watched_.count(path)) continue;
    auto entry = std::make_unique<Watched>();
    entry->owner = this;
    entry->path = path;
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    // Moves as moves: a rename over the file or away from it is one event,
    // not a deletion and a creation to be told apart.
    entry->monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    // A path that cannot be watched (an unusual file system) is still
    // checked when the window comes back.
    if (!entry->monitor) continue;
    g_signal_connect(entry->monitor, "changed", G_CALLBACK(on_changed), entry.get());
    watched_.emplace(path, std::move(entry));
  }
}

void FileWatch::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
  auto* entry = static_cast<Watched*>(data);
  // The first event of a burst sets the time; later ones wait with it.
  if (entry->timer) return;
  entry->timer = g_timeout_add(kCoalesceMs, on_settled, entry);
}

gboolean FileWatch::on_settled(gpointer data) {
  auto* entry = static_cast<Watched*>(data);
  entry->timer = 0;
  struct stat st {};
  const bool gone = ::stat(entry->path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
  // Copied: the page's answer may change what is watched, this entry too.
  const std::string path = entry->path;
  entry->owner->notify_(path, gone ? "deleted" : "changed");
  return G_SOURCE_REMOVE;
}

}  // namespace tolvane::shell
