#include "shell/document_channel.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "bridge/document_route.hpp"
#include "shell/file_jobs.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/scheme.hpp"

namespace tolvane::shell {
namespace {

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

// The query of a URI, without its "?" and any fragment.
std::string query_of(const char* uri) {
  const std::string_view u = uri ? uri : "";
  const std::size_t q = u.find('?');
  if (q == std::string_view::npos) return {};
  const std::string_view rest = u.substr(q + 1);
  return std::string(rest.substr(0, rest.find('#')));
}

// Reads a request body to its end, or to one byte past limit.
Result<std::string> read_body(GInputStream* stream, std::size_t limit) {
  std::string body;
  if (!stream) return body;
  constexpr std::size_t kPiece = 1 << 20;
  while (body.size() <= limit) {
    const std::size_t have = body.size();
    body.resize(have + kPiece);
    GError* error = nullptr;
    const gssize n = g_input_stream_read(stream, body.data() + have, kPiece, nullptr, &error);
    if (n < 0) {
      std::string text = std::string("could not take in the document's text: ") + error->message;
      g_error_free(error);
      return fail(std::move(text));
    }
    body.resize(have + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return body;
}

bool from_page(WebKitURISchemeRequest* request, const DocumentChannel& channel) {
  WebKitWebView* page = channel.view ? channel.view() : nullptr;
  return page && webkit_uri_scheme_request_get_web_view(request) == page && is_page_uri(webkit_web_view_get_uri(page));
}

}  // namespace

void serve_document_request(WebKitURISchemeRequest* request, const DocumentChannel& channel) {
  struct Job {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    bridge::DocumentRequest taken;
    std::string key;
    bridge::DocumentAnswer answer;
  };
  auto job = std::make_shared<Job>();
  job->request.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  job->taken = {method ? method : "GET",
                query_of(webkit_uri_scheme_request_get_uri(request)),
                header(headers, bridge::kKeyHeader),
                header(headers, bridge::kEncodingHeader),
                header(headers, bridge::kEolHeader),
                from_page(request, channel)};
  job->key = channel.key;
  // Taken here, read on the worker, and only once the sender is accepted.
  if (job->taken.method == "POST") job->body.reset(webkit_uri_scheme_request_get_http_body(request));
  run_on_file_worker(
      [job] {
        job->answer = bridge::answer_document_request(
            job->taken, job->key, [job](std::size_t limit) { return read_body(job->body.get(), limit); });
      },
      [job] {
        job->body.reset();
        // A read must never be answered from a cache: the file may have changed.
        job->answer.headers.emplace_back("Cache-Control", "no-store");
        answer_page_request(job->request.get(), job->answer.status, std::move(job->answer.body),
                            "text/plain; charset=utf-8", job->answer.headers);
      });
}

}  // namespace tolvane::shell
