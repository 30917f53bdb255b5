// The picture route's plain rules: which route paths name which files,
// which first bytes pass for which kind of picture, and the budget of bytes
// handed over at once. The shell's opening and streaming are tested in the
// running app.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/percent.hpp"
#include "bridge/picture_route.hpp"

using tolvane::bridge::percent_decoded;
using tolvane::bridge::picture_content_matches;
using tolvane::bridge::picture_file_for;
using tolvane::bridge::PictureBudget;
using tolvane::bridge::PictureKind;

namespace {

struct RouteCase {
  const char* route;
  std::optional<std::string> path;
  const char* type;
};

TEST(PictureRoute, RoutePathsNameAbsoluteImageFiles) {
  const RouteCase cases[] = {
      {"/local-image/docs/chart%201.png", "/docs/chart 1.png", "image/png"},
      {"/local-image/d/PHOTO.JPEG", "/d/PHOTO.JPEG", "image/jpeg"},
      {"/local-image/d/a.svg", "/d/a.svg", "image/svg+xml"},
      {"/local-image/d/%C3%A4.webp", "/d/\xC3\xA4.webp", "image/webp"},
      {"/local-image/d/a+b.gif", "/d/a+b.gif", "image/gif"},
      // Not a picture's name, or no name at all.
      {"/local-image/etc/passwd", std::nullopt, nullptr},
      {"/local-image/d/.png", std::nullopt, nullptr},
      {"/local-image/d/x.png/", std::nullopt, nullptr},
      // A NUL would cut the name short when the file is opened.
      {"/local-image/d/x%00.png", std::nullopt, nullptr},
      {"/local-image/etc/passwd%00.png", std::nullopt, nullptr},
      // Broken escapes, and other routes.
      {"/local-image/d/x%2.png", std::nullopt, nullptr},
      {"/local-image/d/%zz.png", std::nullopt, nullptr},
      {"/document/x.png", std::nullopt, nullptr},
      {"/local-imagex/d/x.png", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    const auto file = picture_file_for(c.route);
    ASSERT_EQ(file.has_value(), c.path.has_value());
    if (!file) continue;
    EXPECT_EQ(file->path, *c.path);
    EXPECT_STREQ(file->content_type, c.type);
  }
}

TEST(PictureRoute, FirstBytesMustMatchTheKind) {
  using K = PictureKind;
  const std::string bmp = "BM" + std::string(30, '\0');
  const struct {
    K kind;
    std::string head;
    bool matches;
  } cases[] = {
      {K::Png, "\x89PNG\r\n\x1a\n rest", true},
      {K::Png, "\x89PNG", false},
      {K::Jpeg, "\xFF\xD8\xFF\xE0", true},
      {K::Jpeg, "GIF89a", false},
      {K::Gif, "GIF87a", true},
      {K::Webp, std::string("RIFF\0\0\0\0WEBPVP8 ", 16), true},
      {K::Webp, std::string("RIFF\0\0\0\0WAVE", 12), false},
      {K::Bmp, bmp, true},
      {K::Bmp, "BM", false},
      {K::Ico, std::string("\0\0\1\0\1\0", 6), true},
      {K::Svg, "<svg xmlns='http://www.w3.org/2000/svg'/>", true},
      {K::Svg, "\xEF\xBB\xBF<?xml version='1.0'?><!-- c --><!DOCTYPE svg><svg>", true},
      {K::Svg, "<svgx>", false},
      {K::Svg, "<html><svg>", false},
      {K::Svg, "<!-- never closed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(picture_content_matches(c.kind, c.head), c.matches);
  }
}

TEST(PictureRoute, BudgetLetsOneThroughAndHoldsTheRestUntilBytesComeBack) {
  PictureBudget budget(100);
  EXPECT_TRUE(budget.take(60));
  EXPECT_TRUE(budget.take(40));
  EXPECT_FALSE(budget.take(1));
  budget.give_back(60);
  EXPECT_TRUE(budget.take(50));
  EXPECT_FALSE(budget.take(20));
  budget.give_back(40);
  budget.give_back(50);
  EXPECT_EQ(budget.held(), 0);
  // One picture alone always goes, however large.
  EXPECT_TRUE(budget.take(500));
  EXPECT_FALSE(budget.take(1));
}

TEST(PercentDecoding, EscapesDecodeAndBrokenOnesGiveNothing) {
  const struct {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"a%20b", "a b"},      {"%41%62", "Ab"},     {"a+b", "a+b"},
      {"%", std::nullopt},   {"%4", std::nullopt}, {"a%4", std::nullopt},
      {"%g0", std::nullopt}, {"%2f%2F", "//"},     {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(percent_decoded(c.in), c.out);
  }
}

}  // namespace
