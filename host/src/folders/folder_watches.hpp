#pragma once
// The folders the tree shows open, each followed through a GIO file monitor.
// A burst of changes in one folder (a checkout, a build) becomes one report
// of that folder, a moment after the last of them. Used from the main loop.
#include <gio/gio.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace tolvane::folders {

class FolderWatches {
 public:
  // changed gets the folder's path; watched folders are reported alone.
  explicit FolderWatches(std::function<void(const std::string&)> changed);
  ~FolderWatches();
  FolderWatches(const FolderWatches&) = delete;
  FolderWatches& operator=(const FolderWatches&) = delete;

  bool watch(const std::string& path);
  void unwatch(const std::string& path);
  void unwatch_all();
  bool watching(const std::string& path) const { return monitors_.count(path) > 0; }

 private:
  static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data);
  static gboolean on_quiet(gpointer data);

  std::function<void(const std::string&)> changed_;
  std::map<std::string, GFileMonitor*> monitors_;
  std::set<std::string> dirty_;
  guint quiet_source_ = 0;
};

}  // namespace tolvane::folders
