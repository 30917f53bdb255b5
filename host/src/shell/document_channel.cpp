#include "shell/document_channel.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <libsoup/soup.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "bridge/document_route.hpp"
#include "bridge/expected_file.hpp"
#include "extension/handover.hpp"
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

// The text in a sealed memory file, for the page's extension to map; -1
// when one cannot be made (the text then goes in the answer's body).
int text_in_memory_file(const std::string& text) {
  const int fd = memfd_create("tolvane-document", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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
    // A read whose text may be handed over (extension/handover.hpp), and
    // the memory file holding it once it is.
    bool handover = false;
    int text_file = -1;
    GObjectPtr<WebKitWebView> view;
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
                header(headers, bridge::kExpectHeader),
                header(headers, bridge::kPartHeader) == bridge::kHeadPart,
                from_page(request, channel)};
  job->key = channel.key;
  job->handover = job->taken.method == "GET" && header(headers, handover::kAskHeader) == handover::kAskValue;
  if (WebKitWebView* page = channel.view ? channel.view() : nullptr)
    job->view.reset(WEBKIT_WEB_VIEW(g_object_ref(page)));
  // Taken here, read on the worker, and only once the sender is accepted.
  if (job->taken.method == "POST") job->body.reset(webkit_uri_scheme_request_get_http_body(request));
  run_on_file_worker(
      [job] {
        job->answer = bridge::answer_document_request(
            job->taken, job->key, [job](std::size_t limit) { return read_body(job->body.get(), limit); });
        // A head is small: it goes in the body, and at once.
        if (job->handover && job->answer.status == 200 && !job->answer.head && !job->answer.body.empty())
          job->text_file = text_in_memory_file(job->answer.body);
      },
      [job] {
        job->body.reset();
        // A read must never be answered from a cache: the file may have changed.
        job->answer.headers.emplace_back("Cache-Control", "no-store");
        if (job->text_file < 0 || !job->view) {
          if (job->text_file >= 0) ::close(job->text_file);
          answer_page_request(job->request.get(), job->answer.status, std::move(job->answer.body),
                              "text/plain; charset=utf-8", job->answer.headers);
          return;
        }
        // The text goes to the page's extension first; the answer follows
        // once the extension holds it, so the page can take it at once. If
        // the extension is not there or cannot take it, the text goes in
        // the body as usual.
        static guint64 tokens = 0;
        const guint64 token = ++tokens;
        int fd = job->text_file;
        job->text_file = -1;
        GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
        WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
            handover::kTextMessage, g_variant_new("(tt)", token, static_cast<guint64>(job->answer.body.size())), fds);
        g_object_unref(fds);
        auto* pending = new std::shared_ptr<Job>(job);
        job->answer.headers.emplace_back(handover::kTokenHeader, std::to_string(token));
        webkit_web_view_send_message_to_page(
            job->view.get(), message, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              std::unique_ptr<std::shared_ptr<Job>> owned(static_cast<std::shared_ptr<Job>*>(data));
              Job& j = **owned;
              GError* error = nullptr;
              WebKitUserMessage* reply =
                  webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
              GVariant* held = reply ? webkit_user_message_get_parameters(reply) : nullptr;
              const bool taken =
                  held && g_variant_is_of_type(held, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(held);
              if (reply) g_object_unref(reply);
              if (error) g_error_free(error);
              if (taken) j.answer.body.clear();
              else j.answer.headers.pop_back();
              answer_page_request(j.request.get(), j.answer.status, std::move(j.answer.body),
                                  "text/plain; charset=utf-8", j.answer.headers);
            },
            pending);
      });
}

}  // namespace tolvane::shell
