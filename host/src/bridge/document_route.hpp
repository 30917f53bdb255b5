#pragma once
// The document channel: a route of the page's own scheme that carries a
// document's text as plain UTF-8 bytes, so that a large file neither goes
// through a JSON text on the host nor through JSON.parse on the page. GET
// reads (the body is the decoded text, the file's facts come as headers);
// POST writes (the body is the text, its form comes as headers). Both do
// exactly what read_document and write_document do, with the same checks,
// limits and failure texts.
//
// Only the page's own script may use it: the request must come from the
// page's web view and carry the run's key, which only that script knows.
// An image, a link or a style sheet in a rendered document can name the
// route but never send the key.
// No GTK here: the shell fills a DocumentRequest from WebKit's request.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace tolvane::bridge {

inline constexpr std::string_view kDocumentRoute = "/document";

// Request headers.
inline constexpr const char* kKeyHeader = "Tolvane-Key";
inline constexpr const char* kEncodingHeader = "Tolvane-Encoding";
inline constexpr const char* kEolHeader = "Tolvane-Eol";
// Answer headers of a read (encoding and line endings under the names
// above; a read that sends an encoding reads the file in it); a write
// answers the modification time only.
inline constexpr const char* kSizeHeader = "Tolvane-Size";
inline constexpr const char* kMtimeHeader = "Tolvane-Mtime";
inline constexpr const char* kWritableHeader = "Tolvane-Writable";
inline constexpr const char* kExactHeader = "Tolvane-Exact";
inline constexpr const char* kMixedEolHeader = "Tolvane-Mixed-Eol";
// The file's device and inode, of a read and of a write (which also answers
// its size): with the size and time, what a later save expects to find.
inline constexpr const char* kDevHeader = "Tolvane-Dev";
inline constexpr const char* kInoHeader = "Tolvane-Ino";
// A read that asks for a large file's first screen first sends this header
// with kHeadPart; an answer that is such a head (documents::read_document_head,
// with the encoding and size headers only) carries it back. A file with no
// head is answered with the whole read at once.
inline constexpr const char* kPartHeader = "Tolvane-Part";
inline constexpr std::string_view kHeadPart = "head";

inline constexpr std::string_view kRefusedSender = "the document channel is only open to the application's page";

struct DocumentRequest {
  std::string method;
  // The URI's query, without its "?": path=<percent-encoded path>.
  std::string query;
  std::optional<std::string> key;
  std::optional<std::string> encoding;
  std::optional<std::string> eol;
  // A write's expectation of the file it replaces (bridge/expected_file.hpp).
  std::optional<std::string> expected;
  // A read that takes a large file's head first (kPartHeader).
  bool head = false;
  // Sent by the page's own web view while it shows the program's page.
  bool from_page = false;
};

struct DocumentAnswer {
  int status = 200;
  // The text on success; the failure text otherwise (both UTF-8 plain text).
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The answer holds a head only, not the document's whole text.
  bool head = false;
};

// The body of a write, read on demand: at most limit + 1 bytes of it, so
// that an oversized text is refused without being taken in whole.
using BodyReader = std::function<Result<std::string>(std::size_t limit)>;

// A fresh key for one run of the program: 64 hexadecimal digits from the
// system's random source; empty when that source fails (the channel then
// stays shut and the page uses the bridge).
std::string make_channel_key();

// Checks the request, then reads or writes the document. Runs on the file
// worker: the body is only read once the sender has been accepted.
DocumentAnswer answer_document_request(const DocumentRequest& request, std::string_view key,
                                       const BodyReader& read_body);

}  // namespace tolvane::bridge
