/*
 * Each call is resolved by a linear search of the operations table, its arguments are checked
 * against the row found, and the row's handler then takes over the reply. A failed lookup or check
 * is answered here instead, so the handler never runs.
 */
#include "bridge/dispatcher.hpp"

#include <string>

#include "store/store_file.hpp"

namespace tolvane::bridge {
namespace {

const Operation* find_operation(std::string_view name) {
  for (const Operation& op : operations())
    if (op.name == name) return &op;
  return nullptr;
}

}  // namespace

// The watch callback captures this, so the dispatcher must not be copied or moved while watches_
// can call it.
Dispatcher::Dispatcher(Host& host, store::StoreFile& store)
    : host_(host),
      store_(store),
      documents_(store.folder()),
      snapshots_(store.folder()),
      watches_([this](const std::string& path) { host_.send_event("ne:folder-changed", Json(path)); }) {}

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
    // The dot only selects the wording; both kinds of unknown name are refused.
    if (name.find('.') != std::string::npos)
      return reply(fail(name + " is not allowed: the page has no permission for it"));
    return reply(fail("unknown command: " + name));
  }
  if (Status checked = check_args(name, args, op->args.data(), op->args.size()); !checked)
    return reply(fail(checked.error()));
  // The context lives on this stack frame, so a handler that replies later must not keep a
  // reference to it.
  Context context{host_, store_, documents_, clipboard_, *this, snapshots_, watches_};
  op->run(context, args, std::move(reply));
}

}  // namespace tolvane::bridge
