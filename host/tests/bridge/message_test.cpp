// Messages from the page: nesting past the limit is refused before a JSON
// tree exists; anything but an object with a name is malformed.
#include <gtest/gtest.h>

#include <string>

#include "bridge/message.hpp"

using tolvane::bridge::kMaxMessageDepth;
using tolvane::bridge::Message;
using tolvane::bridge::nesting_within;

namespace {

// The result is balanced, with `depth` openers followed by as many closers: nested(2) is "[[]]".
std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(Message, RefusesDeepNestingBeforeParsing) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::string deep = nested(100000);
  // The message object and its args object already use two levels, so a value of kMaxMessageDepth
  // - 2 arrays lands exactly on the limit and one more array goes past it.
  const Case cases[] = {
      {R"({"name":"store.set","args":{"key":"k","value":)" + deep + "}}", false},
      {deep, false},
      {std::string(100000, '{'), false},  // never closed
      {R"({"name":"store.set","args":{"key":"k","value":)" + nested(kMaxMessageDepth - 2) + "}}", true},
      {R"({"name":"store.set","args":{"key":"k","value":)" + nested(kMaxMessageDepth - 1) + "}}", false},
      // Brackets inside strings are text, escaped quotes included.
      {R"({"name":"x","args":{"t":")" + nested(1000) + R"(\"[[["}})", true},
  };
  for (const Case& c : cases) {
    auto m = Message::parse(c.text);
    // Only the first 80 characters are printed, since some cases are 100000 characters or longer.
    EXPECT_EQ(m.ok(), c.ok) << c.text.substr(0, 80);
    if (!c.ok) {
      EXPECT_EQ(m.error(), "malformed bridge message");
    }
  }
  // The limit itself is still allowed; the first refused depth is one above it.
  EXPECT_TRUE(nesting_within(nested(kMaxMessageDepth), kMaxMessageDepth));
  EXPECT_FALSE(nesting_within(nested(kMaxMessageDepth + 1), kMaxMessageDepth));
}

TEST(Message, NeedsAnObjectWithAName) {
  // Valid JSON is not enough: an array, a bare string, an object without a name and a name that is
  // a number give the same error as broken text.
  for (const char* text : {"", "not json", "[]", "\"x\"", R"({"args":{}})", R"({"name":1})"}) {
    auto m = Message::parse(text);
    ASSERT_FALSE(m.ok()) << text;
    EXPECT_EQ(m.error(), "malformed bridge message");
  }
  auto m = Message::parse(R"({"name":"read_document","args":{"path":"/tmp/a"}})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->name(), "read_document");
  EXPECT_EQ(m->args()["path"], "/tmp/a");
  // Leaving out args is allowed and reads as null.
  EXPECT_TRUE(Message::parse(R"({"name":"take_open_paths"})")->args().is_null());
}

}  // namespace
