#include "bridge/pandoc_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using tolvane::bridge::pandoc_command;
using tolvane::bridge::pandoc_failure;

namespace {

bool has(const std::vector<std::string>& argv, const std::string& a) {
  return std::find(argv.begin(), argv.end(), a) != argv.end();
}

}  // namespace

// Each format writes to standard output, standalone; the offline HTML takes
// its pictures and math inside; a folder whatever its characters is one
// argument, never read as an option or a command.
TEST(PandocCommand, EachFormatIsOneArgumentVector) {
  for (const char* format : {"docx", "odt", "epub", "latex", "html"}) {
    auto argv = pandoc_command(format, "/home/a b/notes; rm -rf ~");
    ASSERT_TRUE(argv) << format;
    EXPECT_EQ(argv->front(), "pandoc");
    EXPECT_EQ(argv->back(), "--output=-");
    EXPECT_TRUE(has(*argv, std::string("--to=") + format)) << format;
    EXPECT_TRUE(has(*argv, "--standalone")) << format;
    EXPECT_TRUE(has(*argv, "--resource-path=/home/a b/notes; rm -rf ~")) << format;
    EXPECT_EQ(has(*argv, "--self-contained"), std::string(format) == "html") << format;
    EXPECT_EQ(has(*argv, "--mathml"), std::string(format) == "html" || std::string(format) == "epub") << format;
    const auto& from = (*argv)[1];
    for (const char* ext : {"tex_math_dollars", "footnotes", "pipe_tables", "yaml_metadata_block"}) {
      EXPECT_NE(from.find(ext), std::string::npos) << ext;
    }
  }
  // A document never saved has no folder to look pictures up in.
  auto untitled = pandoc_command("docx", "");
  ASSERT_TRUE(untitled);
  EXPECT_TRUE(std::none_of(untitled->begin(), untitled->end(),
                           [](const std::string& a) { return a.starts_with("--resource-path"); }));
  for (const char* refused : {"pdf", "", "docx --lua-filter=x", "DOCX"}) {
    EXPECT_FALSE(pandoc_command(refused, "/tmp")) << refused;
  }
}

TEST(PandocCommand, FailureTellsPandocsOwnText) {
  EXPECT_EQ(pandoc_failure(false, 64, "Could not find image `a.png'\n\n"),
            "pandoc failed: Could not find image `a.png'");
  EXPECT_EQ(pandoc_failure(false, 1, ""), "pandoc failed (exit status 1)");
  EXPECT_EQ(pandoc_failure(true, 0, ""), "pandoc was stopped");
  // A long report is cut, never inside a character.
  const std::string long_text(1999, 'x');
  const auto cut = pandoc_failure(false, 1, long_text + "\u00e9\u00e9\u00e9");
  EXPECT_EQ(cut, "pandoc failed: " + long_text + "\u2026");
}
