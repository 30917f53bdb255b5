#pragma once
// The page files compiled into the program, brotli-compressed, decompressed
// on request.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::bundle {

struct PackedEntry {
  const char* path;  // begins with "/"
  std::size_t offset;
  std::size_t packed_size;
  std::size_t size;
};

extern const unsigned char* const kBlob;
extern const PackedEntry kEntries[];
extern const std::size_t kEntryCount;

// The decompressed bytes of a page file, or nothing when the path is not in the table.
std::optional<std::string> read_file(std::string_view path);
std::string_view content_type_for(std::string_view path);

}  // namespace tolvane::bundle
