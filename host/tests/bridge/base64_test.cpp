// Base64 both ways: every length's padding, all byte values, bad text refused.
#include "bridge/base64.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tolvane::bridge {
namespace {

TEST(Base64, KnownTextsAndRoundTrips) {
  // Lengths 0 to 5 meet each remainder by 3 twice: "f" and "foob" end in two padding signs, "fo"
  // and "fooba" in one.
  const std::pair<std::string, std::string> known[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                                                       {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
  for (const auto& [plain, coded] : known) {
    EXPECT_EQ(base64_encode(plain), coded);
    EXPECT_EQ(base64_decode(coded), plain) << coded;
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
  EXPECT_EQ(base64_decode("Zm8"), "fo") << "padding may be left off";
  // "Z" and "Zm9vY" leave one character over, which carries six bits and cannot make a byte; the
  // others hold a character outside the alphabet.
  for (const char* bad : {"Z", "Zm9v!", "Zm 9v", "Zm9vY"}) EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace tolvane::bridge
