#pragma once
// The page's single road into the host. A call names one of the nine host
// commands or a facility operation; each is one row of the dispatcher's
// table (operations.cpp): its name, its arguments and their JSON types,
// the thread it runs on, and its handler. The dispatcher refuses a name
// outside the table and arguments its row does not admit before any host
// code runs.
#include <nlohmann/json.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/arguments.hpp"
#include "bridge/clipboard_pieces.hpp"
#include "bridge/documents_folder.hpp"
#include "common/result.hpp"
#include "folders/folder_watches.hpp"
#include "store/snapshot_files.hpp"

namespace tolvane::store {
class StoreFile;
}

namespace tolvane::bridge {

using Json = nlohmann::json;
using Reply = std::function<void(Result<Json>)>;

// A message box of the dialogs facility.
struct MessageBox {
  enum class Answer { ButtonIndex, OkOrCancel };  // dialog.message; dialog.ask and dialog.confirm
  Answer answer;
  std::string title;
  std::string message;
  std::string kind;                  // "info", "warning" or "error"
  std::vector<std::string> buttons;  // ButtonIndex: at least one
  std::string ok_label;              // OkOrCancel
  std::string cancel_label;
  std::vector<std::string> items;  // a list shown under the message (the unsaved documents)
  int default_index = 0;           // ButtonIndex: the button Return chooses
};

// An open or save dialog of the dialogs facility.
struct FileChooser {
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;
  };
  bool save;
  std::string title;
  std::vector<Filter> filters;
  bool multiple;
  bool directory;
  std::optional<std::string> default_path;
};

enum class WindowQuery { InnerSize, Title, IsMaximized, IsFullscreen, IsFocused, ScaleFactor, Theme };

struct AppIdentity {
  std::string_view name;
  std::string_view version;
  std::string_view identifier;
};

// What the window shell provides to the operations that need it.
class Host {
 public:
  virtual ~Host() = default;
  // Host commands.
  virtual Json take_open_paths() = 0;
  virtual Result<Json> show_main_window() = 0;
  virtual void quit_app() = 0;
  virtual void print_webview(Reply reply) = 0;
  virtual void export_pdf(const std::string& path, Reply reply) = 0;
  // Export through pandoc (see pandoc_command.hpp): text converted to format
  // into path, pictures found from folder; cancel_export stops it.
  virtual void export_with_pandoc(const std::string& path, const std::string& format, const std::string& text,
                                  const std::string& folder, Reply reply) = 0;
  virtual void cancel_export() = 0;
  // Dialogs and the opener.
  virtual void message_box(const MessageBox& box, Reply reply) = 0;
  virtual void file_chooser(const FileChooser& chooser, Reply reply) = 0;
  virtual void open_url(const std::string& url, Reply reply) = 0;
  virtual void reveal_item(const std::string& path, Reply reply) = 0;
  // With html, the text is offered as text/html as well as plain text.
  virtual Status write_clipboard(const std::string& text, bool html) = 0;
  // Replies {data: base64 PNG} or null when the clipboard holds no picture.
  virtual void read_clipboard_picture(Reply reply) = 0;
  // Window and web view.
  virtual Status set_window_background(const std::string& color) = 0;
  virtual Status set_view_background(const std::string& color) = 0;
  virtual Status toggle_maximize() = 0;
  virtual Result<Json> window_query(WindowQuery query) = 0;
  // The font families among names that the web view would take, in order.
  virtual std::vector<std::string> font_families(const std::vector<std::string>& names) = 0;
  // Application.
  virtual AppIdentity identity() const = 0;
  virtual void set_unsaved_work(bool unsaved) = 0;
  // The menu's check items show the settings' states the page reports.
  virtual void set_menu_checks(const Json& checks) = 0;
  // The files of the open documents: each is watched, and another
  // program's change arrives as the event ne:file-changed.
  virtual void watch_documents(const std::vector<std::string>& paths) = 0;
  virtual void send_event(const std::string& name, const Json& payload) = 0;
  // Under automation only (benchmarks): the page files served, in order.
  virtual Result<Json> served_paths() = 0;
  // Under automation only (tests): what the menu's check items show.
  virtual Result<Json> menu_checks() = 0;
  // Under automation only (tests): the menus' labels as the menu bar shows them.
  virtual Result<Json> menu_labels() = 0;
};

class Dispatcher;

// What an operation's handler may reach.
struct Context {
  Host& host;
  store::StoreFile& store;
  DocumentsFolder& documents;
  ClipboardPieces& clipboard;
  Dispatcher& dispatcher;
  // Used by file-worker operations only, so from one thread.
  store::SnapshotFiles& snapshots;
  folders::FolderWatches& watches;
};

enum class Runs {
  MainThread,
  // The document commands' worker: one job at a time, in the order sent.
  FileWorker,
};

// One row of the table. run gets arguments already checked against args.
struct Operation {
  std::string_view name;
  std::span<const ArgRule> args;
  Runs runs;
  void (*run)(Context& context, const Json& args, Reply reply);
};

// Every operation the page may call, one row each.
std::span<const Operation> operations();

class Dispatcher {
 public:
  Dispatcher(Host& host, store::StoreFile& store);

  // Runs the named command or operation; reply is called exactly once,
  // possibly later (dialogs, PDF export). args is only borrowed for the call.
  void dispatch(const std::string& name, const Json& args, Reply reply);

  // Whether name runs on the file worker rather than the main thread.
  static bool runs_on_worker(std::string_view name);

  // Files the user handed to the program from outside (opened with it):
  // the documents folder's facility may copy them in.
  void hand_over(const Json& paths);

 private:
  Host& host_;
  store::StoreFile& store_;
  DocumentsFolder documents_;
  ClipboardPieces clipboard_;
  store::SnapshotFiles snapshots_;
  // The open folders of the tree; each change is an ne:folder-changed event.
  folders::FolderWatches watches_;
};

}  // namespace tolvane::bridge
