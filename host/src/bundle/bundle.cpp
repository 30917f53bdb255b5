/*
 * Finds a page file by exact path with a binary search and unpacks it into a new string per call;
 * the content type comes from the path's suffix alone, without consulting the table.
 */
#include "bundle/bundle.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tolvane::bundle {

std::optional<std::string> read_file(std::string_view path) {
  const PackedEntry* end = kEntries + kEntryCount;
  // The generator writes the table sorted by path.
  const PackedEntry* it = std::lower_bound(
      kEntries, end, path, [](const PackedEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  // A missing path lands on its next neighbour ("/b.js" on "/c.js") or on end, which must not be
  // dereferenced.
  if (it == end || std::string_view(it->path) != path) return std::nullopt;
  std::string out(it->size, '\0');
  size_t decoded = out.size();
  // decoded enters as out's room and returns as the bytes written; a shorter result would leave
  // trailing NULs.
  if (BrotliDecoderDecompress(it->packed_size, kBlob + it->offset, &decoded, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != it->size)
    return std::nullopt;
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
  }};
  // The dot counts: "/a.mjs" ends in "mjs", not ".js". Matching is case-sensitive.
  for (const auto& [ext, type] : kTypes)
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
  return "application/octet-stream";
}

}  // namespace tolvane::bundle
