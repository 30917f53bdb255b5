#include "bridge/dispatcher.hpp"

#include <string>

#include "store/store_file.hpp"

namespace tolvane::bridge {
namespace {

const char* type_name(ArgType t) {
  switch (t) {
    case ArgType::String: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Array: return "an array";
    case ArgType::Any: return "a value";
  }
  return "a value";
}

bool has_type(const Json& v, ArgType t) {
  switch (t) {
    case ArgType::String: return v.is_string();
    case ArgType::Boolean: return v.is_boolean();
    case ArgType::Array: return v.is_array();
    case ArgType::Any: return true;
  }
  return false;
}

const Operation* find_operation(std::string_view name) {
  for (const Operation& op : operations())
    if (op.name == name) return &op;
  return nullptr;
}

}  // namespace

Status check_args(std::string_view op, const Json& args, const ArgRule* rules, std::size_t count) {
  if (!args.is_null() && !args.is_object())
    return fail("invalid arguments for " + std::string(op) + ": expected an object");
  for (std::size_t i = 0; i < count; ++i) {
    const ArgRule& s = rules[i];
    const bool given = args.is_object() && args.contains(s.name);
    const bool present = given && (!args.at(s.name).is_null() || (s.required && s.type == ArgType::Any));
    if (!present) {
      if (s.required) return fail("invalid arguments for " + std::string(op) + ": missing `" + s.name + "`");
      continue;
    }
    if (!has_type(args.at(s.name), s.type))
      return fail("invalid arguments for " + std::string(op) + ": `" + s.name + "` must be " + type_name(s.type));
  }
  return Done{};
}

Dispatcher::Dispatcher(Host& host, store::StoreFile& store) : host_(host), store_(store), documents_(store.folder()) {}

void Dispatcher::hand_over(const Json& paths) {
  if (paths.is_string()) documents_.hand_over(paths.get<std::string>());
  if (!paths.is_array()) return;
  for (const Json& p : paths)
    if (p.is_string()) documents_.hand_over(p.get<std::string>());
}

bool Dispatcher::runs_on_worker(std::string_view name) {
  const Operation* op = find_operation(name);
  return op && op->runs == Runs::FileWorker;
}

void Dispatcher::dispatch(const std::string& name, const Json& args, Reply reply) {
  const Operation* op = find_operation(name);
  if (!op) {
    if (name.find('.') != std::string::npos)
      return reply(fail(name + " is not allowed: the page has no permission for it"));
    return reply(fail("unknown command: " + name));
  }
  if (Status checked = check_args(name, args, op->args.data(), op->args.size()); !checked)
    return reply(fail(checked.error()));
  Context context{host_, store_, documents_, *this};
  op->run(context, args, std::move(reply));
}

}  // namespace tolvane::bridge
