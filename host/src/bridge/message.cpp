/*
 * Turns the page's raw text into a checked Message. A linear bracket scan bounds the nesting
 * first, then the JSON is parsed without exceptions, and a name that is not text is refused.
 */
#include "bridge/message.hpp"

namespace tolvane::bridge {

bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return true;
}

Result<Message> Message::parse(std::string_view text) {
  if (!nesting_within(text, kMaxMessageDepth)) return fail("malformed bridge message");
  Message m;
  // Bad JSON gives a discarded value here, not an exception; is_object() is false for it, so the
  // next line refuses it.
  m.body_ = nlohmann::json::parse(text, nullptr, false);
  if (!m.body_.is_object()) return fail("malformed bridge message");
  const auto name = m.body_.find("name");
  if (name == m.body_.end() || !name->is_string()) return fail("malformed bridge message");
  m.name_ = name->get<std::string>();
  return m;
}

const nlohmann::json& Message::args() const {
  // Static, since the returned reference must outlive the call.
  static const nlohmann::json kNone;
  const auto found = body_.find("args");
  return found == body_.end() ? kNone : *found;
}

}  // namespace tolvane::bridge
