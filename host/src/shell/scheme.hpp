#pragma once
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/document_channel.hpp"

namespace tolvane::shell {

inline constexpr const char* kScheme = "tolvane";
inline constexpr const char* kPageOrigin = "tolvane://app";
inline constexpr const char* kStartUrl = "tolvane://app/index.html";

// Serves the compiled-in page files at tolvane://app/..., and the document
// channel; channel must outlive the context.
void register_page_scheme(WebKitWebContext* context, const DocumentChannel& channel);

// Finishes a request of the page's scheme with the page's security headers
// and the given ones.
void answer_page_request(WebKitURISchemeRequest* request, int status, std::string body, const char* content_type,
                         const std::vector<std::pair<std::string, std::string>>& headers = {});

// The same with a body read from a stream of `size` bytes (WebKit reads it
// off the main thread when it can).
void answer_page_stream(WebKitURISchemeRequest* request, int status, GInputStream* stream, std::int64_t size,
                        const char* content_type, const std::vector<std::pair<std::string, std::string>>& headers = {});

// Under automation the benchmarks ask which page files were served, in order.
void record_served_paths(bool on);
const std::vector<std::string>& served_paths();

// Whether a URI belongs to the page's own origin.
bool is_page_uri(const char* uri);

}  // namespace tolvane::shell
