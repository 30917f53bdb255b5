#include "documents/encoding_fit.hpp"

#include <algorithm>

#include "documents/document_text.hpp"
#include "documents/legacy_codec.hpp"
#include "documents/legacy_guess.hpp"

namespace tolvane::documents {

Fit check_fit(std::string_view text, Encoding encoding, std::span<const std::string> languages, std::size_t limit) {
  auto held = encode_text(text, encoding);
  if (held) return {};
  Fit fit{held.error(), {}};
  std::vector<Encoding> order = legacy::kindred_encodings(encoding);
  for (Encoding e : legacy::encodings_for_languages(languages)) order.push_back(e);
  // Then the single-byte code pages in use. The East Asian ones come only
  // from the document or the desktop: GB18030 holds every character, and is
  // still no choice for a Greek text.
  for (Encoding e : legacy::usual_encodings())
    if (legacy::single_byte(e)) order.push_back(e);
  for (Encoding e : order) {
    if (fit.fitting.size() >= limit) break;
    if (e == encoding || std::find(fit.fitting.begin(), fit.fitting.end(), e) != fit.fitting.end()) continue;
    if (legacy::encode(text, e)) fit.fitting.push_back(e);
  }
  return fit;
}

}  // namespace tolvane::documents
