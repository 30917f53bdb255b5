// The ignore matcher against a table of rules and paths, the natural order,
// and listing and walking a small tree made on disk.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "folders/entry_ops.hpp"
#include "folders/ignore_rules.hpp"
#include "folders/listing.hpp"

namespace tolvane::folders {
namespace {

struct IgnoreCase {
  const char* rules;  // a root .gitignore
  const char* path;
  // Says whether the path is a folder, since the path text alone doesn't show it: "build/" ignores
  // "build" as a folder and not as a file.
  bool folder;
  bool ignored;
};

const IgnoreCase kIgnoreCases[] = {
    {"*.log", "a.log", false, true},
    {"*.log", "deep/down/a.log", false, true},
    {"*.log", "a.logx", false, false},
    {"build", "build", true, true},
    {"build", "src/build", false, true},  // no slash: any depth, files too
    {"build/", "build", false, false},    // folders only
    {"build/", "src/build", true, true},
    {"/build", "build", true, true},  // anchored to the file's folder
    {"/build", "src/build", true, false},
    {"doc/*.txt", "doc/a.txt", false, true},
    {"doc/*.txt", "doc/sub/a.txt", false, false},  // '*' stops at a slash
    {"doc/*.txt", "x/doc/a.txt", false, false},
    {"**/tmp", "tmp", true, true},
    {"**/tmp", "a/b/tmp", true, true},
    {"a/**/b", "a/b", true, true},
    {"a/**/b", "a/x/y/b", false, true},
    {"a/**", "a/x/y", false, true},
    {"a/**", "a", true, false},
    {"*.log\n!keep.log", "keep.log", false, false},
    {"*.log\n!keep.log", "other.log", false, true},
    {"!keep.log\n*.log", "keep.log", false, true},  // the last match decides
    {"# comment\n\n  \n", "# comment", false, false},
    {"\\#name", "#name", false, true},
    {"\\!bang", "!bang", false, true},
    {"file?.c", "file1.c", false, true},
    {"file[0-9].c", "fileA.c", false, false},
    {"trailing   ", "trailing", false, true},
    {"crlf\r\n", "crlf", false, true},
    {"", ".git", true, true},  // always
    {"", "sub/.git", true, true},
};

TEST(IgnoreRules, Table) {
  for (const auto& c : kIgnoreCases) {
    // A fresh matcher for each row, because rules add up and the last match decides: a rule kept
    // from an earlier row could change this one.
    IgnoreRules rules;
    rules.add(c.rules, "");
    EXPECT_EQ(rules.ignored(c.path, c.folder), c.ignored) << "rules \"" << c.rules << "\", path " << c.path;
  }
}

// Rules are added from the outer folder to the inner one, so the inner ones decide last. For
// "pkg/x.tmp" the root's "*.tmp" matches first, then "!*.tmp" from "pkg" takes it back; "x.tmp"
// lies outside "pkg" and stays ignored. "/out" is anchored to "pkg", not to the root.
TEST(IgnoreRules, NestedFileAppliesBelowItsFolderOnly) {
  IgnoreRules rules;
  rules.add("*.tmp", "");
  rules.add("/out\n!*.tmp", "pkg");
  EXPECT_TRUE(rules.ignored("pkg/out", true));
  EXPECT_FALSE(rules.ignored("out", true));
  EXPECT_FALSE(rules.ignored("pkg/x.tmp", false));
  EXPECT_TRUE(rules.ignored("x.tmp", false));
}

TEST(NaturalOrder, Table) {
  // Byte order would fail here: 'B' sorts before 'a', and "note 10" before "note 9". Digits
  // compare by value, so 010 equals 10 and the "b" after it puts "note 010b" behind "note 10";
  // "z1" and "z01x" work the same way.
  const std::vector<std::string> sorted = {"a",         "B",        "note 2", "note 9", "note 10",
                                           "note 010b", "note 100", "z1",     "z01x"};
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(natural_less(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
    // Asked both ways round, so that a comparison answering true for everything fails too.
    EXPECT_FALSE(natural_less(sorted[i + 1], sorted[i])) << sorted[i + 1] << " !< " << sorted[i];
  }
  // Equal names must not be less than each other, or the order could not be handed to std::sort.
  EXPECT_FALSE(natural_less("same", "same"));
}

// Gives each test its own empty folder on disk. TearDown also runs when a test stops at a failed
// ASSERT, so the tree goes either way.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    g_autofree gchar* dir = g_dir_make_tmp("folders-XXXXXX", nullptr);
    root_ = dir;
  }
  void TearDown() override {
    g_autofree gchar* cmd = g_strdup_printf("rm -rf '%s'", root_.c_str());
    ASSERT_EQ(system(cmd), 0);
  }
  // Makes the folders on the way first, so "src/x.c" also creates "src". An existing file is
  // replaced by the new text.
  void file(const std::string& rel, const std::string& text = "") {
    const std::string path = root_ + "/" + rel;
    g_autofree gchar* dir = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(dir, 0755);
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before the test goes on.
    std::ofstream(path) << text;
  }
  std::string root_;
};

TEST_F(Tree, ListsFoldersFirstNaturallyWithIgnoresAndHiddenMarked) {
  file(".gitignore", "*.o\nbuild/\n");
  file("b10.txt");
  file("b9.txt");
  file("main.o");
  file(".env");
  file("src/x.c");
  file("build/out.bin");
  file(".git/HEAD");
  auto listed = list_folder(root_, "");
  ASSERT_TRUE(listed) << listed.error();
  // Each entry becomes one string with its marks, so a single comparison checks order, kind and
  // both flags.
  std::vector<std::string> names;
  for (const auto& e : *listed)
    names.push_back(e.name + (e.folder ? "/" : "") + (e.ignored ? " ignored" : "") + (e.hidden ? " hidden" : ""));
  // Ignored and hidden entries are listed and marked, not dropped. ".git" is marked although no
  // rule in the file names it.
  const std::vector<std::string> want = {".git/ ignored hidden", "build/ ignored", "src/",    ".env hidden",
                                         ".gitignore hidden",    "b9.txt",         "b10.txt", "main.o ignored"};
  EXPECT_EQ(names, want);

  // Inside an ignored folder everything is ignored.
  auto inside = list_folder(root_, "build");
  ASSERT_TRUE(inside);
  ASSERT_EQ(inside->size(), 1u);
  // "out.bin" matches neither "*.o" nor "build/" by its own name; the mark comes from the folder
  // it is in.
  EXPECT_TRUE((*inside)[0].ignored);

  // A folder that doesn't exist is an error, not an empty listing.
  EXPECT_FALSE(list_folder(root_, "missing"));
}

TEST_F(Tree, WalkSkipsIgnoredWithNestedRulesAndStopsAtTheLimit) {
  file(".gitignore", "node_modules/\n*.log\n");
  file("a.md");
  file("notes/b.md");
  file("notes/.gitignore", "draft*\n");
  file("notes/draft1.md");
  file("x.log");
  file("node_modules/pkg/index.js");
  file(".git/config");
  file("deep/er/c.txt");
  auto walk = walk_files(root_, 100);
  // Sorted first, so the comparison doesn't depend on the order of the walk.
  std::sort(walk.files.begin(), walk.files.end());
  // "notes/draft1.md" is left out by the nested file alone. The .gitignore files stay in: being
  // hidden doesn't exclude a file from the walk.
  const std::vector<std::string> want = {".gitignore", "a.md", "deep/er/c.txt", "notes/.gitignore", "notes/b.md"};
  EXPECT_EQ(walk.files, want);
  EXPECT_FALSE(walk.truncated);

  // Five files qualify, so a limit of 2 cuts the walk short. Which two come back is left open.
  auto cut = walk_files(root_, 2);
  EXPECT_EQ(cut.files.size(), 2u);
  EXPECT_TRUE(cut.truncated);
}

TEST_F(Tree, CreateAndRenameRefuseToReplace) {
  file("a.txt", "keep");
  EXPECT_FALSE(create_file(root_ + "/a.txt"));
  EXPECT_TRUE(create_file(root_ + "/new.txt"));
  EXPECT_TRUE(create_folder(root_ + "/dir"));
  EXPECT_FALSE(create_folder(root_ + "/dir"));
  EXPECT_TRUE(is_folder_path(root_ + "/dir"));
  EXPECT_FALSE(is_folder_path(root_ + "/a.txt"));
  // A plain POSIX rename would silently replace the target, so the refusal has to come from
  // rename_entry itself.
  EXPECT_FALSE(rename_entry(root_ + "/new.txt", root_ + "/a.txt"));  // would replace
  std::ifstream in(root_ + "/a.txt");
  std::string text;
  in >> text;
  // Read after both the refused create and the refused rename, so it shows that neither emptied
  // nor replaced the file.
  EXPECT_EQ(text, "keep");
  // This also shows that the refused rename left "new.txt" where it was.
  EXPECT_TRUE(rename_entry(root_ + "/new.txt", root_ + "/dir/moved.txt"));
  EXPECT_TRUE(g_file_test((root_ + "/dir/moved.txt").c_str(), G_FILE_TEST_EXISTS));
}

}  // namespace
}  // namespace tolvane::folders
