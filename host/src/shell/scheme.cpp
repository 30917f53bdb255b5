#include "shell/scheme.hpp"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gunixinputstream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "bridge/document_route.hpp"
#include "bridge/picture_route.hpp"
#include "bundle/bundle.hpp"
#include "shell/document_channel.hpp"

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

// ---- pictures next to a document ----------------------------------------
// The route's rules are in bridge/picture_route. Here the file is looked at,
// opened and checked on a worker thread, then streamed to the page from
// there (WebKit reads the stream off the main thread), within a budget of
// bytes handed over at once; requests past the budget wait their turn.

struct PictureJob {
  WebKitURISchemeRequest* request;
  bridge::PictureFile file;
  int fd = -1;
  std::int64_t size = 0;
};

bridge::PictureBudget g_picture_budget;
std::deque<PictureJob*> g_waiting_pictures;

void answer_not_found(WebKitURISchemeRequest* request) {
  answer_page_request(request, 404, "not found", "text/plain; charset=utf-8");
}

void end_picture_job(PictureJob* job) {
  if (job->fd >= 0) ::close(job->fd);
  g_object_unref(job->request);
  delete job;
}

// Runs on a worker: the file must be a regular file before it is opened
// (a device or a FIFO is never opened), still the same one once open, of a
// size the route serves, and begin as its kind of picture.
void open_picture(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<PictureJob*>(data);
  const char* path = job->file.path.c_str();
  struct stat before {};
  if (::stat(path, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size <= 0 ||
      before.st_size > bridge::kLargestPicture)
    return g_task_return_boolean(task, FALSE);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return g_task_return_boolean(task, FALSE);
  struct stat info {};
  std::string head(std::min<std::size_t>(bridge::kPictureHead, static_cast<std::size_t>(before.st_size)), '\0');
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == before.st_dev &&
            info.st_ino == before.st_ino && info.st_size > 0 && info.st_size <= bridge::kLargestPicture;
  if (ok) {
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    ok = got > 0 &&
         bridge::picture_content_matches(job->file.kind, std::string_view(head.data(), static_cast<std::size_t>(got)));
  }
  if (!ok) {
    ::close(fd);
    return g_task_return_boolean(task, FALSE);
  }
  job->fd = fd;
  job->size = info.st_size;
  g_task_return_boolean(task, TRUE);
}

void hand_over_picture(PictureJob* job);

// A picture's stream is gone (read to the end, or dropped with its page).
// What was read from it may still wait in the queue to the web process,
// which the main loop drains before it goes idle: only then do its bytes
// leave the budget and the next waiting picture go.
void picture_stream_done(gpointer size, GObject*) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer p) {
        g_picture_budget.give_back(*static_cast<std::int64_t*>(p));
        while (!g_waiting_pictures.empty() && g_picture_budget.take(g_waiting_pictures.front()->size)) {
          PictureJob* next = g_waiting_pictures.front();
          g_waiting_pictures.pop_front();
          hand_over_picture(next);
        }
        return G_SOURCE_REMOVE;
      },
      size, [](gpointer p) { delete static_cast<std::int64_t*>(p); });
}

// Answers with a stream over the open file; its bytes are already in the budget.
void hand_over_picture(PictureJob* job) {
  GInputStream* stream = g_unix_input_stream_new(std::exchange(job->fd, -1), TRUE);
  g_object_weak_ref(G_OBJECT(stream), picture_stream_done, new std::int64_t(job->size));
  answer_page_stream(job->request, 200, stream, job->size, job->file.content_type);
  g_object_unref(stream);
  end_picture_job(job);
}

void picture_opened(GObject*, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<PictureJob*>(data);
  if (!g_task_propagate_boolean(G_TASK(result), nullptr)) {
    answer_not_found(job->request);
    return end_picture_job(job);
  }
  if (g_picture_budget.take(job->size)) return hand_over_picture(job);
  g_waiting_pictures.push_back(job);
}

void serve_picture(WebKitURISchemeRequest* request, const std::string& route_path) {
  auto file = bridge::picture_file_for(route_path);
  if (!file) return answer_not_found(request);
  auto* job = new PictureJob{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(*file)};
  g_autoptr(GTask) task = g_task_new(nullptr, nullptr, picture_opened, job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, open_picture);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string p = path && *path ? path : "/";
  if (!is_page_uri(uri)) {
    answer_page_request(request, 404, "not found", "text/plain; charset=utf-8");
    return;
  }
  if (p == bridge::kDocumentRoute) {
    serve_document_request(request, *static_cast<const DocumentChannel*>(data));
    return;
  }
  if (p.starts_with(bridge::kPictureRoute)) {
    serve_picture(request, p);
    return;
  }
  if (p == "/") p = "/index.html";
  auto file = bundle::read_file(p);
  if (!file) {
    answer_page_request(request, 404, "not found", "text/plain; charset=utf-8");
    return;
  }
  if (g_record) g_served.push_back(p);
  const std::string type(bundle::content_type_for(p));
  answer_page_request(request, 200, std::move(*file), type.c_str());
}

}  // namespace

void answer_page_request(WebKitURISchemeRequest* request, int status, std::string body, const char* content_type,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
  auto* owned = new std::string(std::move(body));
  const gsize size = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  answer_page_stream(request, status, stream, static_cast<std::int64_t>(size), content_type, headers);
  g_object_unref(stream);
}

void answer_page_stream(WebKitURISchemeRequest* request, int status, GInputStream* stream, std::int64_t size,
                        const char* content_type, const std::vector<std::pair<std::string, std::string>>& headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, soup_status_get_phrase(status));
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* all = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(all, "Content-Type", content_type);
  soup_message_headers_append(all, "Content-Security-Policy", kContentPolicy);
  soup_message_headers_append(all, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(all, "Access-Control-Allow-Origin", kPageOrigin);
  for (const auto& [name, value] : headers) soup_message_headers_append(all, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, all);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void record_served_paths(bool on) { g_record = on; }
const std::vector<std::string>& served_paths() { return g_served; }

bool is_page_uri(const char* uri) {
  if (!uri) return false;
  const size_t n = std::strlen(kPageOrigin);
  return std::strncmp(uri, kPageOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

void register_page_scheme(WebKitWebContext* context, const DocumentChannel& channel) {
  webkit_web_context_register_uri_scheme(context, kScheme, serve, const_cast<DocumentChannel*>(&channel), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace tolvane::shell
