// The low-level writing: the names of a save's target and its temporary
// sibling, and the bits a replacement may carry.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "documents/file_io.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;
using namespace tolvane::documents::test_support;

namespace {

TEST(FileIo, TargetNamesAndTemporaryNames) {
  struct Case {
    std::string path;
    std::string temp;  // for the suffix "r4nd0m"
  };
  const std::string long_name(250, 'n');
  const std::string cut_name = "\xC3\xA9" + std::string(248, 'n');  // an é, then 248 bytes
  const Case cases[] = {
      {"/notes/plan.md", "/notes/.plan.md.r4nd0m.tmp"},
      {"plan.md", "./.plan.md.r4nd0m.tmp"},
      {"/plan.md", "/.plan.md.r4nd0m.tmp"},
      {"a//b/", "a/.b.r4nd0m.tmp"},
      {"a/b/.", "a/.b.r4nd0m.tmp"},
      {"./c", "./.c.r4nd0m.tmp"},
      {"d/caf\xE9.md", "d/.caf\xEF\xBF\xBD.md.r4nd0m.tmp"},  // a name that is not UTF-8
      // Shortened to fit 255 bytes, never inside a character.
      {"e/" + long_name, "e/." + long_name.substr(0, 243) + ".r4nd0m.tmp"},
      {"f/x" + cut_name, "f/.x\xC3\xA9" + std::string(240, 'n') + ".r4nd0m.tmp"},
      {"g/" + std::string(242, 'n') + "\xC3\xA9.md", "g/." + std::string(242, 'n') + ".r4nd0m.tmp"},
  };
  for (const auto& c : cases) {
    auto target = file_io::split_target(c.path);
    ASSERT_TRUE(target) << c.path;
    const std::string temp = file_io::temp_path(*target, "r4nd0m");
    EXPECT_EQ(temp, c.temp) << c.path;
    EXPECT_LE(temp.size() - temp.rfind('/') - 1, 255u) << c.path;
  }
}

TEST(FileIo, ReplacementModeNeverHandsSetIdBitsToAnotherOwner) {
  struct Case {
    mode_t old_mode;
    uid_t new_uid;
    gid_t new_gid;
    mode_t mode;
  };
  // The old file is 1000:100's.
  const Case cases[] = {
      {04755, 1000, 100, 04755}, {02755, 1000, 100, 02755}, {06755, 0, 100, 02755},
      {06755, 1000, 0, 04755},   {06755, 0, 0, 0755},       {01777, 0, 0, 01777},
  };
  for (const auto& c : cases) {
    struct stat old {};
    old.st_mode = S_IFREG | c.old_mode;
    old.st_uid = 1000;
    old.st_gid = 100;
    EXPECT_EQ(file_io::replacement_mode(old, c.new_uid, c.new_gid), c.mode) << std::oct << c.old_mode;
  }
}

}  // namespace
