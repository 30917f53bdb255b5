#include "bridge/dispatcher.hpp"

#include <array>
#include <string>
#include <vector>

#include "documents/document_file.hpp"
#include "store/store_file.hpp"

namespace tolvane::bridge {
namespace {

using documents::encoding_id;
using documents::eol_id;

const char* type_name(ArgType t) {
  switch (t) {
    case ArgType::String: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Number: return "a number";
    case ArgType::Array: return "an array";
    case ArgType::Object: return "an object";
    case ArgType::Any: return "a value";
  }
  return "a value";
}

bool has_type(const Json& v, ArgType t) {
  switch (t) {
    case ArgType::String: return v.is_string();
    case ArgType::Boolean: return v.is_boolean();
    case ArgType::Number: return v.is_number();
    case ArgType::Array: return v.is_array();
    case ArgType::Object: return v.is_object();
    case ArgType::Any: return true;
  }
  return false;
}

Json read_json(const documents::ReadResult& r) {
  Json j = Json::object();
  j["content"] = r.content;
  j["encoding"] = encoding_id(r.encoding);
  j["eol"] = eol_id(r.eol);
  j["size"] = r.size;
  j["mtimeMs"] = r.mtime_ms;
  j["writable"] = r.writable;
  return j;
}

Json stat_json(const documents::StatResult& r) {
  Json j = Json::object();
  j["exists"] = r.exists;
  j["mtimeMs"] = r.mtime_ms ? Json(*r.mtime_ms) : Json(nullptr);
  j["size"] = r.size ? Json(*r.size) : Json(nullptr);
  return j;
}

constexpr std::array<std::string_view, 9> kHostCommands{
    "read_document", "write_document", "stat_document", "picked_name", "take_open_paths",
    "show_main_window", "quit_app", "print_webview", "export_pdf"};

// Facility operations the page may call, with their arguments. Anything not
// listed here (closing, retitling, moving or resizing the window, creating
// windows, ...) is refused.
struct FacilityOp {
  std::string_view name;
  std::vector<ArgSpec> args;
};

const std::vector<FacilityOp>& facility_ops() {
  static const std::vector<FacilityOp> ops = {
      {"dialog.message", {{"message", ArgType::String, true}, {"title", ArgType::String, false},
                          {"kind", ArgType::String, false}, {"buttons", ArgType::Array, false}}},
      {"dialog.ask", {{"message", ArgType::String, true}, {"title", ArgType::String, false},
                      {"kind", ArgType::String, false}, {"okLabel", ArgType::String, false},
                      {"cancelLabel", ArgType::String, false}}},
      {"dialog.confirm", {{"message", ArgType::String, true}, {"title", ArgType::String, false}}},
      {"dialog.open", {{"title", ArgType::String, false}, {"filters", ArgType::Array, false},
                       {"multiple", ArgType::Boolean, false}, {"directory", ArgType::Boolean, false},
                       {"defaultPath", ArgType::String, false}}},
      {"dialog.save", {{"title", ArgType::String, false}, {"filters", ArgType::Array, false},
                       {"defaultPath", ArgType::String, false}}},
      {"opener.openUrl", {{"url", ArgType::String, true}}},
      {"opener.revealItemInDir", {{"path", ArgType::String, true}}},
      {"clipboard.writeText", {{"text", ArgType::String, true}}},
      {"window.setBackgroundColor", {{"color", ArgType::String, true}}},
      {"webview.setBackgroundColor", {{"color", ArgType::String, true}}},
      {"window.toggleMaximize", {}},
      {"window.innerSize", {}},
      {"window.title", {}},
      {"window.isMaximized", {}},
      {"window.isFullscreen", {}},
      {"window.isFocused", {}},
      {"window.scaleFactor", {}},
      {"window.theme", {}},
      {"app.getName", {}},
      {"app.getVersion", {}},
      {"app.getIdentifier", {}},
      {"event.emit", {{"event", ArgType::String, true}, {"payload", ArgType::Any, false}}},
      // Whether any open document has unsaved changes; the host holds off
      // the end of the desktop session meanwhile.
      {"app.setUnsavedWork", {{"unsaved", ArgType::Boolean, true}}},
      // Only answered when the program runs under automation (benchmarks).
      {"automation.servedPaths", {}},
  };
  return ops;
}

constexpr std::array<std::string_view, 14> kStoreOps{"load", "get",    "set",    "has",    "delete",
                                                     "clear", "reset", "keys",   "values", "entries",
                                                     "length", "reload", "save", "close"};

}  // namespace

Status check_args(std::string_view op, const Json& args, std::initializer_list<ArgSpec> specs) {
  if (!args.is_null() && !args.is_object())
    return fail("invalid arguments for " + std::string(op) + ": expected an object");
  for (const ArgSpec& s : specs) {
    const bool present = args.is_object() && args.contains(s.name) && !args.at(s.name).is_null();
    if (!present) {
      if (s.required) return fail("invalid arguments for " + std::string(op) + ": missing `" + s.name + "`");
      continue;
    }
    if (!has_type(args.at(s.name), s.type))
      return fail("invalid arguments for " + std::string(op) + ": `" + s.name + "` must be " + type_name(s.type));
  }
  return Done{};
}

Dispatcher::Dispatcher(Host& host, store::StoreFile& store)
    : host_(host), store_(store), documents_(store.folder()) {}

void Dispatcher::hand_over(const Json& paths) {
  if (paths.is_string()) documents_.hand_over(paths.get<std::string>());
  if (!paths.is_array()) return;
  for (const Json& p : paths)
    if (p.is_string()) documents_.hand_over(p.get<std::string>());
}

bool Dispatcher::is_host_command(std::string_view name) {
  for (auto c : kHostCommands)
    if (c == name) return true;
  return false;
}

// A stat goes the same way as reads and writes, so that it can never overtake
// a write sent before it (it would see the new file before the page knows it
// saved it).
bool Dispatcher::runs_on_worker(std::string_view name) {
  return name == "read_document" || name == "write_document" || name == "stat_document";
}

void Dispatcher::dispatch(const std::string& name, const Json& args, Reply reply) {
  // Operations without arguments see an empty object; the page's own tree
  // is passed on by reference, never copied.
  static const Json kNoArgs = Json::object();
  const Json& given = args.is_null() ? kNoArgs : args;
  auto refuse = [&](const Status& s) {
    reply(fail(s.error()));
  };
  if (name == "read_document") {
    if (auto s = check_args(name, args, {{"path", ArgType::String, true}}); !s) return refuse(s);
    auto r = documents::read_document(args["path"].get<std::string>());
    return r ? reply(read_json(*r)) : reply(fail(r.error()));
  }
  if (name == "write_document") {
    if (auto s = check_args(name, args,
                            {{"path", ArgType::String, true}, {"content", ArgType::String, true},
                             {"encoding", ArgType::String, true}, {"eol", ArgType::String, true}});
        !s)
      return refuse(s);
    auto r = documents::write_document(args["path"].get<std::string>(), args["content"].get_ref<const std::string&>(),
                                       args["encoding"].get<std::string>(), args["eol"].get<std::string>());
    return r ? reply(Json{{"mtimeMs", *r}}) : reply(fail(r.error()));
  }
  if (name == "stat_document") {
    if (auto s = check_args(name, args, {{"path", ArgType::String, true}}); !s) return refuse(s);
    auto r = documents::stat_document(args["path"].get<std::string>());
    return r ? reply(stat_json(*r)) : reply(fail(r.error()));
  }
  if (name == "picked_name") {
    if (auto s = check_args(name, args, {{"uri", ArgType::String, true}}); !s) return refuse(s);
    // Desktop paths have no separate display name.
    return reply(Json{{"name", nullptr}, {"mimeType", nullptr}});
  }
  if (name == "take_open_paths") {
    if (auto s = check_args(name, args, {}); !s) return refuse(s);
    Json paths = host_.take_open_paths();
    hand_over(paths);
    return reply(std::move(paths));
  }
  if (name == "show_main_window") {
    if (auto s = check_args(name, args, {}); !s) return refuse(s);
    return reply(host_.show_main_window());
  }
  if (name == "quit_app") {
    if (auto s = check_args(name, args, {}); !s) return refuse(s);
    reply(Json(nullptr));
    host_.quit_app();
    return;
  }
  if (name == "print_webview") {
    if (auto s = check_args(name, args, {}); !s) return refuse(s);
    return host_.print_webview(std::move(reply));
  }
  if (name == "export_pdf") {
    if (auto s = check_args(name, args, {{"path", ArgType::String, true}}); !s) return refuse(s);
    return host_.export_pdf(args["path"].get<std::string>(), std::move(reply));
  }

  if (name.rfind("store.", 0) == 0) {
    const std::string op = name.substr(6);
    for (auto known : kStoreOps) {
      if (known == op) {
        if (!args.is_null() && !args.is_object())
          return reply(fail("invalid arguments for " + name + ": expected an object"));
        return reply(store_.call(op, given));
      }
    }
  }
  if (DocumentsFolder::handles(name)) {
    if (!args.is_null() && !args.is_object())
      return reply(fail("invalid arguments for " + name + ": expected an object"));
    return reply(documents_.call(name, given));
  }
  for (const FacilityOp& op : facility_ops()) {
    if (op.name != name) continue;
    if (!args.is_null() && !args.is_object())
      return reply(fail("invalid arguments for " + name + ": expected an object"));
    for (const ArgSpec& s : op.args) {
      if (auto st = check_args(name, args, {s}); !st) return refuse(st);
    }
    if (name == "dialog.open") {
      // What the user picks may be copied into the documents folder.
      return host_.facility(name, given, [this, reply = std::move(reply)](Result<Json> r) {
        if (r) hand_over(*r);
        reply(std::move(r));
      });
    }
    return host_.facility(name, given, std::move(reply));
  }
  if (name.find('.') != std::string::npos)
    return reply(fail(name + " is not allowed: the page has no permission for it"));
  return reply(fail("unknown command: " + name));
}

}  // namespace tolvane::bridge
