// The low-level writing: the names of a save's target and its temporary sibling.
#include <gtest/gtest.h>

#include "documents/file_io.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;
using namespace tolvane::documents::test_support;

namespace {

TEST(FileIo, TargetNamesAndTemporaryNames) {
  struct Case {
    const char* path;
    const char* temp;  // for process 417
  };
  const Case cases[] = {
      {"/notes/plan.md", "/notes/.plan.md.tmp-417"},
      {"plan.md", "./.plan.md.tmp-417"},
      {"/plan.md", "/.plan.md.tmp-417"},
      {"a//b/", "a/.b.tmp-417"},
      {"a/b/.", "a/.b.tmp-417"},
      {"./c", "./.c.tmp-417"},
      {"d/caf\xE9.md", "d/.caf\xEF\xBF\xBD.md.tmp-417"},  // a name that is not UTF-8
  };
  for (const auto& c : cases) {
    auto target = file_io::split_target(c.path);
    ASSERT_TRUE(target) << c.path;
    EXPECT_EQ(file_io::temp_path(*target, 417), c.temp) << c.path;
  }
}

}  // namespace
