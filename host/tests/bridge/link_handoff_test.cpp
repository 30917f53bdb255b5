// What a clicked link hands to other programs: the schemes that go, in any
// letter case; mail links trimmed to their plain fields; links with control
// characters refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/link_handoff.hpp"

using tolvane::bridge::link_for_handoff;

namespace {

TEST(LinkHandoff, OnlyPlainLinksGoAndMailLinksKeepTheirPlainFields) {
  const struct {
    std::string link;
    std::optional<std::string> handed;
  } cases[] = {
      {"https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
      {"HTTP://EXAMPLE.ORG/", "HTTP://EXAMPLE.ORG/"},
      {"tel:+49301234", "tel:+49301234"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"mailto:a@b.c?subject=Hi&body=Line%0Aone", "mailto:a@b.c?subject=Hi&body=Line%0Aone"},
      {"mailto:a@b.c?attach=/etc/passwd", "mailto:a@b.c"},
      {"MailTo:a@b.c?subject=x&attach=/etc/passwd&cc=d@e.f&attachment=~/.ssh/id_rsa&BCC=g@h.i",
       "MailTo:a@b.c?subject=x&cc=d@e.f&BCC=g@h.i"},
      // A field name escaped to slip past the check is read decoded.
      {"mailto:a@b.c?%61ttach=/etc/passwd&body=b", "mailto:a@b.c?body=b"},
      {"mailto:a@b.c?%zz=1&subject=s", "mailto:a@b.c?subject=s"},
      // Schemes that never go.
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"smb://host/share", std::nullopt},
      {"example.org", std::nullopt},
      // Control characters, raw.
      {"https://example.org/\na", std::nullopt},
      {std::string("https://example.org/\0a", 22), std::nullopt},
      {"mailto:a@b.c?subject=x\r\nbcc=e@f.g", std::nullopt},
      {"https://example.org/\x7f", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const auto handed = link_for_handoff(c.link);
    ASSERT_EQ(handed.ok(), c.handed.has_value()) << (handed.ok() ? handed.value() : handed.error());
    if (handed.ok()) {
      EXPECT_EQ(handed.value(), *c.handed);
    }
  }
}

TEST(LinkHandoff, RefusalsSayWhy) {
  EXPECT_EQ(link_for_handoff("file:///x").error(),
            "refused to open file:///x: only http, https, mailto and tel links can be opened");
  EXPECT_EQ(link_for_handoff("https://a/\nb").error(), "refused to open a link with a control character in it");
}

}  // namespace
