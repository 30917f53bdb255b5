#include "shell/scheme.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include "bundle/bundle.hpp"

namespace tolvane::shell {
namespace {

bool g_record = false;
std::vector<std::string> g_served;

// Only the page's own scripts run; inline styles stay allowed (the editor
// sets them), images may come from anywhere a Markdown document points.
constexpr const char* kContentPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: file: http: https:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'none'";

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
             const char* content_type) {
  auto* owned = new std::string(std::move(body));
  const gsize size = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), size,
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string p = path && *path ? path : "/";
  if (!is_page_uri(uri)) {
    respond(request, 404, "Not Found", "not found", "text/plain; charset=utf-8");
    return;
  }
  if (p == "/") p = "/index.html";
  auto file = bundle::read_file(p);
  if (!file) {
    respond(request, 404, "Not Found", "not found", "text/plain; charset=utf-8");
    return;
  }
  if (g_record) g_served.push_back(p);
  const std::string type(bundle::content_type_for(p));
  respond(request, 200, "OK", std::move(*file), type.c_str());
}

}  // namespace

void record_served_paths(bool on) { g_record = on; }
const std::vector<std::string>& served_paths() { return g_served; }

bool is_page_uri(const char* uri) {
  if (!uri) return false;
  const size_t n = std::strlen(kPageOrigin);
  return std::strncmp(uri, kPageOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace tolvane::shell
