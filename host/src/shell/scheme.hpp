#pragma once
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tolvane::shell {

inline constexpr const char* kScheme = "tolvane";
inline constexpr const char* kPageOrigin = "tolvane://app";
inline constexpr const char* kStartUrl = "tolvane://app/index.html";

// Serves the compiled-in page files at tolvane://app/...
void register_page_scheme(WebKitWebContext* context);

// Under automation the benchmarks ask which page files were served, in order.
void record_served_paths(bool on);
const std::vector<std::string>& served_paths();

// Whether a URI belongs to the page's own origin.
bool is_page_uri(const char* uri);

}  // namespace tolvane::shell
