#pragma once
// Watches the files of the open documents for another program's changes:
// one GFileMonitor per path (it follows the name, so a file replaced by a
// rename or deleted and made again is still seen). The monitor's bursts are
// coalesced per path: the first event of a burst starts a short wait, the
// events within it join it, and then one event goes to the page with what
// the path holds now. A file written without a pause still reports at that
// pace, never not at all.
#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::shell {

class FileWatch {
 public:
  // What a path holds after a burst: "changed" (something is there), or
  // "deleted" (nothing is, or the folder on the way is gone).
  using Notify = std::function<void(const std::string& path, const char* change)>;
  explicit FileWatch(Notify notify);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches exactly these paths from now on: new ones start, missing ones stop.
  void watch(const std::vector<std::string>& paths);

  static constexpr guint kCoalesceMs = 150;

 private:
  struct Watched;
  static void on_changed(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data);
  static gboolean on_settled(gpointer data);

  Notify notify_;
  std::map<std::string, std::unique_ptr<Watched>> watched_;
};

}  // namespace tolvane::shell
