#pragma once
// Files that arrive from outside (command line, the file manager's open
// requests, a second launch) before and after the page is able to take them.
// Until the page first asks, paths are queued; from then on they are sent at
// once as the event ne:open-files. Deciding between the two and setting
// `ready` happen under one lock, so every path reaches the page exactly once.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bridge {

// Sends the event ne:open-files with the paths as its payload.
using SendOpenFiles = std::function<void(const std::vector<std::string>& paths)>;

class PendingOpen {
 public:
  // Queues paths without ever sending an event (the command line at start-up,
  // before the page can listen).
  void queue(std::vector<std::string> paths);

  // Paths from outside: queued while the page has not taken the list yet,
  // otherwise handed to send (outside the lock). An empty list does nothing.
  void emit_open_files(std::vector<std::string> paths, const SendOpenFiles& send);

  // Moves the queued paths out and marks the page as ready: later arrivals
  // become events, so a later call answers an empty list.
  std::vector<std::string> take_open_paths();

  bool ready() const { return ready_.load(); }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;  // guarded by mutex_
  std::atomic<bool> ready_{false};
};

// The file paths among a launch's arguments (the program's name included):
// an argument is kept when it does not begin with "-", is not the program's
// own executable, and names an existing regular file or folder (links followed). A
// relative name is resolved against cwd, the working directory of the launch
// that named it (a second launch runs elsewhere than the running instance),
// and every kept path is absolute: a bare name would mean another file to
// the running instance and in the recent files. Order and repetitions are
// kept; bytes that are not UTF-8 become U+FFFD.
std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace tolvane::bridge
