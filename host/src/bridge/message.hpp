#pragma once
// A message from the page as it arrives over WebKit's message handler: one
// JSON text {"name": text, "args": value}. Anything else is refused with
// "malformed bridge message", before a JSON tree is built for it.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::bridge {

// Deeper than any call the page makes (a stored record inside a store call
// is a handful of levels); far below what would exhaust the main thread's
// stack in the recursive walks over a JSON tree (copy, dump, comparison).
inline constexpr int kMaxMessageDepth = 64;

class Message {
 public:
  static Result<Message> parse(std::string_view text);

  const std::string& name() const { return name_; }
  // The arguments, borrowed from the message: null when there are none.
  const nlohmann::json& args() const;

 private:
  nlohmann::json body_;
  std::string name_;
};

// Whether no array or object in the JSON text opens deeper than limit
// levels; brackets inside strings do not count.
bool nesting_within(std::string_view text, int limit);

}  // namespace tolvane::bridge
