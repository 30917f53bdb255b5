#pragma once
// A long text for the clipboard arrives in pieces, in order, so that neither
// the page nor the channel ever handles it as one message: the pieces are
// held here until the last one makes the text whole.
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::bridge {

class ClipboardPieces {
 public:
  // One piece. `continued`: it follows the pieces held so far; otherwise
  // they are let go of (a copy that stopped half way leaves nothing behind).
  // `more`: further pieces follow, and it is held with the others.
  // Yields the whole text once a piece comes without `more`.
  std::optional<std::string> add(std::string_view piece, bool more, bool continued);

 private:
  std::string held_;
};

}  // namespace tolvane::bridge
