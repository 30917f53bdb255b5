#pragma once
// The page's single road into the host. A call names either one of the nine
// host commands or a facility operation; the dispatcher checks the name
// against its tables and the arguments against their declared JSON types
// before any host code runs.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "bridge/documents_folder.hpp"
#include "common/result.hpp"

namespace tolvane::store {
class StoreFile;
}

namespace tolvane::bridge {

using Json = nlohmann::json;
using Reply = std::function<void(Result<Json>)>;

// What the window shell provides to the commands and facilities that need it.
class Host {
 public:
  virtual ~Host() = default;
  virtual Json take_open_paths() = 0;
  virtual Result<Json> show_main_window() = 0;
  virtual void quit_app() = 0;
  virtual void print_webview(Reply reply) = 0;
  virtual void export_pdf(const std::string& path, Reply reply) = 0;
  // Dialogs, opener, window and web view, application queries, event emit.
  virtual void facility(const std::string& op, const Json& args, Reply reply) = 0;
};

enum class ArgType { String, Boolean, Number, Array, Object, Any };

struct ArgSpec {
  const char* name;
  ArgType type;
  bool required;
};

// Checks args (a JSON object, or null for "no arguments") against specs;
// the failure text names the operation and the argument.
Status check_args(std::string_view op, const Json& args, std::initializer_list<ArgSpec> specs);

class Dispatcher {
 public:
  Dispatcher(Host& host, store::StoreFile& store);

  // Runs the named command or operation; reply is called exactly once,
  // possibly later (dialogs, PDF export). args is only borrowed for the call.
  void dispatch(const std::string& name, const Json& args, Reply reply);

  // Whether name is one of the nine host commands.
  static bool is_host_command(std::string_view name);
  // Whether name runs on the file worker rather than the main thread.
  static bool runs_on_worker(std::string_view name);

  // Files the user handed to the program from outside (opened with it):
  // the documents folder's facility may copy them in.
  void hand_over(const Json& paths);

 private:
  Host& host_;
  store::StoreFile& store_;
  DocumentsFolder documents_;
};

}  // namespace tolvane::bridge
