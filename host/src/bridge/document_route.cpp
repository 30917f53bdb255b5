/*
 * Turns one document-channel request into a status, a body and headers. answer_document_request
 * checks the sender, the method and the path in that order, then hands over to read or write,
 * which call the documents functions and copy the resulting facts into answer headers.
 * make_channel_key supplies a key for those checks to compare against, and an empty key makes them
 * refuse every request. The code keeps no state between requests.
 */
#include "bridge/document_route.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "bridge/arguments.hpp"
#include "bridge/expected_file.hpp"
#include "bridge/percent.hpp"
#include "documents/document_file.hpp"

namespace tolvane::bridge {
namespace {

// The statuses tell the failures apart: 403 for the sender, 405 for the method, 400 for a missing
// or malformed argument or a body that can't be read, 422 when the document operation itself
// fails.
DocumentAnswer refusal(int status, std::string text) { return {status, std::move(text), {}}; }

DocumentAnswer missing(std::string_view op, std::string_view name) { return refusal(400, missing_argument(op, name)); }

// The value of one query parameter, still encoded; nothing when absent.
std::optional<std::string_view> query_value(std::string_view query, std::string_view name) {
  // Walks the pairs from left to right, so the first match wins: for "a=1&path=x&path=y" and the
  // name "path" the result is "x". It is a view into the query, which must outlive it.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The strict size test keeps pair[name.size()] in range, and the "=" test stops "path" from
    // matching "pathname=x".
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// Takes as long whatever the first differing character.
bool same_key(std::string_view given, std::string_view key) {
  if (given.size() != key.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  return diff == 0;
}

// An empty result is not a failure: read then goes on to the full read, which settles both an
// unknown encoding and a file without a head.
std::optional<DocumentAnswer> head(const std::string& path, const DocumentRequest& request) {
  std::optional<documents::Encoding> as;
  if (request.encoding) {
    as = documents::parse_encoding(*request.encoding);
    if (!as) return std::nullopt;
  }
  auto h = documents::read_document_head(path, as);
  if (!h) return std::nullopt;
  DocumentAnswer answer{200, std::move(h->text), {}};
  answer.headers = {
      {kEncodingHeader, std::string(documents::encoding_id(h->encoding))},
      {kSizeHeader, std::to_string(h->size)},
      {kPartHeader, std::string(kHeadPart)},
  };
  answer.head = true;
  return answer;
}

DocumentAnswer read(const std::string& path, const DocumentRequest& request) {
  if (request.head) {
    if (auto answer = head(path, request)) return std::move(*answer);
  }
  auto r = request.encoding ? documents::read_document_as(path, *request.encoding) : documents::read_document(path);
  if (!r) return refusal(422, r.error());
  DocumentAnswer answer{200, std::move(r->content), {}};
  answer.headers = {
      {kEncodingHeader, std::string(documents::encoding_id(r->encoding))},
      {kEolHeader, std::string(documents::eol_id(r->eol))},
      {kSizeHeader, std::to_string(r->size)},
      {kMtimeHeader, std::to_string(r->mtime_ms)},
      {kDevHeader, std::to_string(r->dev)},
      {kInoHeader, std::to_string(r->ino)},
      {kWritableHeader, r->writable ? "true" : "false"},
  };
  // Said only when they hold: most files are read exactly, in one style.
  if (!r->exact) answer.headers.emplace_back(kExactHeader, "false");
  if (r->mixed_eol) answer.headers.emplace_back(kMixedEolHeader, "true");
  return answer;
}

// Checks what the headers say before asking for the body, so a malformed expectation is refused
// without reading the text.
DocumentAnswer write(const std::string& path, const DocumentRequest& request, const BodyReader& read_body) {
  constexpr std::string_view op = "write_document";
  if (!request.encoding) return missing(op, "encoding");
  if (!request.eol) return missing(op, "eol");
  // One byte over the limit is enough to know the text is too large; the
  // write refuses it with the size text before any file is touched.
  auto expected = expected_from_header(request.expected);
  if (!expected) return refusal(400, expected.error());
  auto content = read_body(documents::kSizeLimit + 1);
  if (!content) return refusal(400, content.error());
  auto r = documents::write_document(path, *content, *request.encoding, *request.eol, *expected);
  if (!r) return refusal(422, r.error());
  return {200,
          {},
          {{kMtimeHeader, std::to_string(r->mtime_ms)},
           {kDevHeader, std::to_string(r->dev)},
           {kInoHeader, std::to_string(r->ino)},
           {kSizeHeader, std::to_string(r->size)}}};
}

}  // namespace

std::string make_channel_key() {
  std::array<unsigned char, 32> bytes{};
  std::size_t have = 0;
  while (have < bytes.size()) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it has; other failures give the empty key.
    const ssize_t n = ::getrandom(bytes.data() + have, bytes.size() - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    have += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xAF becomes "af", so 32 bytes give 64 digits.
    key.push_back(kDigits[b >> 4]);
    key.push_back(kDigits[b & 15]);
  }
  return key;
}

DocumentAnswer answer_document_request(const DocumentRequest& request, std::string_view key,
                                       const BodyReader& read_body) {
  // The test for an empty key is needed: with no key made, a request with an empty key header
  // would otherwise compare equal.
  if (key.empty() || !request.from_page || !request.key || !same_key(*request.key, key))
    return refusal(403, std::string(kRefusedSender));
  const bool reads = request.method == "GET";
  if (!reads && request.method != "POST")
    return refusal(405, "the document channel reads with GET and writes with POST");
  const std::string_view op = reads ? "read_document" : "write_document";
  const auto encoded = query_value(request.query, "path");
  if (!encoded) return missing(op, "path");
  const auto path = percent_decoded(*encoded);
  if (!path) return refusal(400, wrong_argument_type(op, "path", ArgType::String));
  return reads ? read(*path, request) : write(*path, request, read_body);
}

}  // namespace tolvane::bridge
