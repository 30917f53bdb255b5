/*
 * Decides whether a clicked link may leave the program and in what form. Control characters are
 * refused first, then the scheme picks the path: web and phone links pass unchanged, mail links
 * are rebuilt with permitted fields, and the rest is refused.
 */
#include "bridge/link_handoff.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "bridge/percent.hpp"

namespace tolvane::bridge {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The scheme before the first ":", lower-cased; empty when there is none.
std::string scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  // A scheme must begin with a letter, so "1a:b" counts as having none and ends up refused.
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  return lower(scheme);
}

constexpr std::array<std::string_view, 4> kMailFields{"subject", "body", "cc", "bcc"};

// "mailto:to?a=1&b=2" with only the fields a mail link may carry.
std::string trimmed_mail_link(std::string_view url) {
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, question));
  std::string_view query = url.substr(question + 1);
  // The first kept field is joined with "?", later ones with "&", whatever was dropped between:
  // "mailto:to?attach=f&Subject=Hi&cc=x" becomes "mailto:to?Subject=Hi&cc=x".
  char joiner = '?';
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The name is decoded before comparing, so "s%75bject" counts as subject. A name that cannot
    // be decoded drops its field; a kept pair is copied still encoded.
    const auto name = percent_decoded(pair.substr(0, pair.find('=')));
    if (name && std::find(kMailFields.begin(), kMailFields.end(), lower(*name)) != kMailFields.end()) {
      out += joiner;
      out += pair;
      joiner = '&';
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

}  // namespace

Result<std::string> link_for_handoff(std::string_view url) {
  // Taking the character as unsigned matters: where char is signed, UTF-8 bytes would be negative
  // and count as below 0x20.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
    return fail("refused to open a link with a control character in it");
  const std::string scheme = scheme_of(url);
  if (scheme == "mailto") return trimmed_mail_link(url);
  if (scheme == "http" || scheme == "https" || scheme == "tel") return std::string(url);
  return fail("refused to open " + std::string(url) + ": only http, https, mailto and tel links can be opened");
}

}  // namespace tolvane::bridge
