// The .editorconfig files around a document, found on real folders: nearest
// first, up to a file that declares itself the root; folders, oversized and
// unreadable files are passed over.
#include "documents/editorconfig_files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using tolvane::documents::editorconfig_files;

namespace {

// Each test builds its own Tree, so files from one test can't turn up in the walk of another, and
// the folder goes when the test ends.
class Tree {
 public:
  Tree() {
    // A writable array, because mkdtemp replaces the six X's in place with the name it created.
    char tmpl[] = "/tmp/tolvane-editorconfig-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
  }
  ~Tree() {
    std::error_code ec;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the whole test run.
    fs::remove_all(root_, ec);
  }
  std::string put(const std::string& relative, const std::string& text) {
    const fs::path file = fs::path(root_) / relative;
    // An ofstream creates a file but not its folders, so the parents must exist first.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// The walk may climb past the temporary folder, and a machine can have an .editorconfig of its own
// up there, so only entries under root are kept. Cutting the prefix turns root + "/a/b" into
// "/a/b" and the top of the tree into "".
std::vector<std::pair<std::string, std::string>> found(const std::string& path, const std::string& root) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& f : editorconfig_files(path))
    if (f.dir.starts_with(root)) out.emplace_back(f.dir.substr(root.size()), f.text);
  return out;
}

}  // namespace

TEST(EditorConfigFiles, NearestFirstUpToTheRootDeclaration) {
  Tree t;
  t.put("a/.editorconfig", "root = true\n[*]\nindent_size = 2\n");
  t.put("a/b/.editorconfig", "[*.py]\nindent_size = 4\n");
  t.put(".editorconfig", "[*]\nindent_style = tab\n");  // above the root: never read
  const std::string doc = t.put("a/b/c/x.py", "pass\n");
  EXPECT_EQ(found(doc, t.root()), (std::vector<std::pair<std::string, std::string>>{
                                      {"/a/b", "[*.py]\nindent_size = 4\n"},
                                      {"/a", "root = true\n[*]\nindent_size = 2\n"},
                                  }));
}

TEST(EditorConfigFiles, RootAfterASectionDoesNotStopTheWalk) {
  Tree t;
  t.put("a/.editorconfig", "[*]\nroot = true\n");
  // Spaces around the key and a capitalised value must still count as the declaration.
  t.put(".editorconfig", " ROOT = True \n");
  const std::string doc = t.put("a/x.txt", "");
  const auto files = found(doc, t.root());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].first, "");
  // The walk ended at the upper file: nothing above the tree was added.
  EXPECT_EQ(editorconfig_files(doc).size(), 2u);
}

TEST(EditorConfigFiles, FoldersOversizedAndUnreadableFilesAddNothing) {
  Tree t;
  fs::create_directories(fs::path(t.root()) / "a/.editorconfig");
  // One byte past the limit, the smallest size that is passed over.
  t.put("a/b/.editorconfig", std::string(tolvane::documents::kEditorConfigLimit + 1, '#'));
  t.put(".editorconfig", "root = true\n");
  const std::string doc = t.put("a/b/x.c", "");
  // The walk meets the oversized file in a/b, then the folder in a; neither ends it, so the top
  // file is still found.
  EXPECT_EQ(found(doc, t.root()), (std::vector<std::pair<std::string, std::string>>{{"", "root = true\n"}}));
  EXPECT_TRUE(editorconfig_files("relative/x.c").empty());
}
