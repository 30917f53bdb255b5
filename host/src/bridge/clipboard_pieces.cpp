#include "bridge/clipboard_pieces.hpp"

#include <utility>

namespace tolvane::bridge {

std::optional<std::string> ClipboardPieces::add(std::string_view piece, bool more, bool continued) {
  // What a stopped copy held goes at once, its memory with it.
  if (!continued) std::string().swap(held_);
  held_.append(piece);
  if (more) return std::nullopt;
  std::string whole = std::move(held_);
  held_ = std::string();
  return whole;
}

}  // namespace tolvane::bridge
