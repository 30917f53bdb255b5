#include "shell/scheme.hpp"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/document_route.hpp"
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
// The page cannot load file: URLs, so the host hands it the pictures a
// document shows: only regular files the user can read, whose name ends in
// an image extension and whose first bytes say they are that kind of image.
// Everything else answers 404, whatever the file is.

constexpr std::string_view kLocalImageRoute = "/local-image/";
constexpr off_t kLargestImage = 64 * 1024 * 1024;

enum class ImageKind { Png, Jpeg, Gif, Webp, Bmp, Ico, Svg };

struct ImageType {
  std::string_view extension;
  ImageKind kind;
  const char* content_type;
};

constexpr std::array<ImageType, 9> kImageTypes{{
    {".png", ImageKind::Png, "image/png"},
    {".jpg", ImageKind::Jpeg, "image/jpeg"},
    {".jpeg", ImageKind::Jpeg, "image/jpeg"},
    {".gif", ImageKind::Gif, "image/gif"},
    {".webp", ImageKind::Webp, "image/webp"},
    {".bmp", ImageKind::Bmp, "image/bmp"},
    {".ico", ImageKind::Ico, "image/x-icon"},
    {".svg", ImageKind::Svg, "image/svg+xml"},
    {".apng", ImageKind::Png, "image/apng"},
}};

std::optional<ImageType> image_type_for(std::string_view path) {
  std::string lower(path.substr(path.find_last_of('/') + 1));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& type : kImageTypes)
    if (lower.size() > type.extension.size() && lower.ends_with(type.extension)) return type;
  return std::nullopt;
}

bool starts_with(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// SVG is text: after white space, a byte-order mark, an XML declaration,
// comments or a doctype, the first element must be <svg. Loaded as an
// image its scripts never run.
bool looks_like_svg(std::string_view bytes) {
  size_t i = starts_with(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  const auto skip_space = [&] {
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
  };
  for (int guard = 0; guard < 64; ++guard) {
    skip_space();
    const std::string_view rest = bytes.substr(std::min(i, bytes.size()));
    if (starts_with(rest, "<?")) {
      i = bytes.find("?>", i);
      if (i == std::string_view::npos) return false;
      i += 2;
    } else if (starts_with(rest, "<!--")) {
      i = bytes.find("-->", i);
      if (i == std::string_view::npos) return false;
      i += 3;
    } else if (starts_with(rest, "<!")) {
      i = bytes.find('>', i);
      if (i == std::string_view::npos) return false;
      i += 1;
    } else {
      return starts_with(rest, "<svg") && rest.size() > 4 &&
             (std::isspace(static_cast<unsigned char>(rest[4])) || rest[4] == '>' || rest[4] == '/');
    }
  }
  return false;
}

bool content_matches(ImageKind kind, std::string_view bytes) {
  switch (kind) {
    case ImageKind::Png: return starts_with(bytes, "\x89PNG\r\n\x1a\n");
    case ImageKind::Jpeg: return starts_with(bytes, "\xFF\xD8\xFF");
    case ImageKind::Gif: return starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a");
    case ImageKind::Webp: return starts_with(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP";
    case ImageKind::Bmp: return starts_with(bytes, "BM") && bytes.size() >= 26;
    case ImageKind::Ico: return bytes.size() >= 6 && starts_with(bytes, std::string_view("\0\0\1\0", 4));
    case ImageKind::Svg: return looks_like_svg(bytes);
  }
  return false;
}

// The picture behind a route path, or nothing when it must not be served.
std::optional<std::pair<std::string, const char*>> read_local_image(std::string_view route_path) {
  // The route keeps the file: URL's path, percent-encoded; "%00" or a bad
  // escape gives nothing.
  const std::string encoded(route_path.substr(kLocalImageRoute.size() - 1));
  g_autofree gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
  if (!decoded || decoded[0] != '/') return std::nullopt;
  const std::string path(decoded);
  const auto type = image_type_for(path);
  if (!type) return std::nullopt;
  // Opened first and checked after, so that what is checked is what is read;
  // O_NONBLOCK keeps a FIFO from holding the page up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string bytes;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kLargestImage;
  if (ok) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t have = 0;
    while (have < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    bytes.resize(have);
    ok = have > 0 && content_matches(type->kind, bytes);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return std::make_pair(std::move(bytes), type->content_type);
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
  if (p.starts_with(kLocalImageRoute)) {
    auto image = read_local_image(p);
    if (!image) {
      answer_page_request(request, 404, "not found", "text/plain; charset=utf-8");
      return;
    }
    answer_page_request(request, 200, std::move(image->first), image->second);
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
  g_object_unref(stream);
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
