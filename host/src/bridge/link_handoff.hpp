#pragma once
// What a clicked link may hand to another program. Only http, https, mailto
// and tel links go (the scheme in any letter case); a link with a control
// character in it (a line break, a NUL) goes nowhere; a mail link keeps only
// its subject, body, cc and bcc (a mail program that honours "attach=" would
// otherwise attach any file the link names).
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::bridge {

// The link to hand on, or the failure text saying why it is refused.
Result<std::string> link_for_handoff(std::string_view url);

}  // namespace tolvane::bridge
