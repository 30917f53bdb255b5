// Which encodings a save may offer when the document's own cannot hold a
// character typed: only those that hold the whole text, the document's
// kin first, then the desktop's.
#include "documents/encoding_fit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tolvane::documents;

namespace {

TEST(EncodingFit, OffersTheEncodingsThatHoldTheWholeText) {
  using E = Encoding;
  struct Case {
    const char* name;
    std::string text;
    Encoding own;
    std::vector<std::string> desktop;
    bool holds;
    std::vector<Encoding> fitting;
  };
  const Case cases[] = {
      {"the own encoding holds it", "caf\u00e9 \u20ac", E::Windows1252, {"en_US"}, true, {}},
      {"a euro sign in Latin-1: its kin first",
       "caf\u00e9 \u20ac",
       E::Iso8859_1,
       {"en_US"},
       false,
       {E::Windows1252, E::Iso8859_15, E::Windows1250}},
      // No Western code page has \u0142: the desktop's come next.
      {"a Polish letter in Windows-1252 on a Polish desktop",
       "\u00e9 \u0142",
       E::Windows1252,
       {"pl_PL.UTF-8", "pl"},
       false,
       {E::Windows1250, E::Iso8859_2, E::Windows1257}},
      {"Japanese in a Western file on a Japanese desktop",
       "\u65e5\u672c",
       E::Windows1252,
       {"ja_JP"},
       false,
       {E::ShiftJis, E::EucJp}},
      // GB18030 holds every character; it is offered to Chinese texts only.
      {"Cyrillic beside a Latin accent: no usual code page has both", "\u044f \u00e9", E::Koi8R, {"en_US"}, false, {}},
      {"an emoji", "\U0001F600", E::Windows1252, {"en_US"}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fit fit = check_fit(c.text, c.own, c.desktop);
    EXPECT_EQ(!fit.problem, c.holds);
    EXPECT_EQ(fit.fitting, c.fitting);
  }
  const Fit euro = check_fit("caf\u00e9\n\u20ac", E::Iso8859_1, {});
  EXPECT_EQ(euro.problem,
            "the text has characters that ISO-8859-1 cannot hold, the first \u201c\u20ac\u201d on line 2");
}

}  // namespace
