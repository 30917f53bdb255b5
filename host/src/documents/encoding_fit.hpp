#pragma once
// Whether an encoding can hold a text, and which ones can when the
// document's own cannot: what a save that would lose characters offers
// instead of writing.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/encodings.hpp"

namespace tolvane::documents {

struct Fit {
  // Why the encoding cannot hold the text (the save's failure text); none
  // when it can.
  std::optional<std::string> problem;
  // When it cannot: the legacy encodings that hold the whole text, at most
  // the limit asked for: those written by the same peoples as the
  // document's own first, then the desktop's, then the single-byte code pages in use.
  std::vector<Encoding> fitting;
};

Fit check_fit(std::string_view text, Encoding encoding, std::span<const std::string> languages, std::size_t limit = 3);

}  // namespace tolvane::documents
