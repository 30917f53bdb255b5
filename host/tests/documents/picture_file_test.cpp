// Pictures saved beside a document: exact bytes, a new name when one is
// taken, nothing replaced, names that could leave the folder refused.
#include "documents/picture_file.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tolvane::documents {
namespace {

using test_support::put;
using test_support::TempDir;

// Binary mode keeps every byte as stored. A path that can't be opened gives an empty string rather
// than an error, so comparing with non-empty bytes also proves that the file is there.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The length is given because the bytes hold NULs: built from the literal alone, the string would
// stop after the first 8 of its 16 bytes.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST(PictureFile, WritesExactBytesIntoANewFolderAndNumbersTakenNames) {
  TempDir dir;
  const std::string assets = dir / "assets";
  auto first = save_new_picture(assets, "notes-20270105-142233.png", kPng);
  ASSERT_TRUE(first) << first.error();
  // The answer is the bare file name, without the folder, so the checks below join it to the
  // folder again.
  EXPECT_EQ(*first, "notes-20270105-142233.png");
  EXPECT_EQ(contents(assets + "/" + *first), kPng);

  // Different bytes under the same name, so that a write over the first file would show in its
  // contents. The taken name counts as number 1, which makes this one -2.
  auto second = save_new_picture(assets, "notes-20270105-142233.png", "other");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, "notes-20270105-142233-2.png");
  EXPECT_EQ(contents(assets + "/" + *first), kPng) << "the first file was written over";
  EXPECT_EQ(contents(assets + "/" + *second), "other");
  // Only the two pictures: the temporary siblings are gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(assets), std::filesystem::directory_iterator{}), 2);
}

TEST(PictureFile, CopiesASourceAndLeavesItInPlace) {
  TempDir dir;
  put(dir / "shot.png", kPng);
  auto copied = copy_new_picture(dir / "assets", "shot.png", dir / "shot.png");
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(contents(dir / "assets/shot.png"), kPng);
  EXPECT_EQ(contents(dir / "shot.png"), kPng);
  EXPECT_FALSE(copy_new_picture(dir / "assets", "x.png", dir / "missing.png"));
  EXPECT_FALSE(copy_new_picture(dir / "assets", "x.png", dir.path()));
  // Refused without being opened: an open of a FIFO with no writer would block.
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  auto fifo = copy_new_picture(dir / "assets", "pipe.png", dir / "pipe.png");
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "file error: not a regular file");
  // A device that never reaches an end: reading it until end of file would not finish.
  EXPECT_FALSE(copy_new_picture(dir / "assets", "zero.png", "/dev/zero"));
  EXPECT_FALSE(std::filesystem::exists(dir / "assets/pipe.png"));
}

TEST(PictureFile, RefusesNamesThatAreNotPlainAndAFolderThatIsAFile) {
  TempDir dir;
  for (const char* name : {"", "..", ".", "../up.png", "a/b.png", ".hidden.png"}) {
    auto r = save_new_picture(dir / "assets", name, kPng);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), kNotPlainName) << name;
  }
  // Where "../up.png" would have landed had it been joined to the assets folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "up.png"));
  put(dir / "file", "x");
  EXPECT_FALSE(save_new_picture(dir / "file", "a.png", kPng));
  // Here the plain file stands in the middle of the path, so the folder below it can't be made.
  EXPECT_FALSE(save_new_picture(dir / "file/assets", "a.png", kPng));
  EXPECT_TRUE(save_new_picture(dir / "img/shots", "a.png", kPng)) << "the folders on the way are made";
}

TEST(PictureFile, NumbersGoBeforeTheExtension) {
  // Number 1 stands for the name as asked for and adds nothing; suffixes start at 2.
  EXPECT_EQ(numbered_name("a.png", 1), "a.png");
  EXPECT_EQ(numbered_name("a.png", 3), "a-3.png");
  // Only the last dot starts the extension, so "a.b" stays whole in front of the number.
  EXPECT_EQ(numbered_name("a.b.jpeg", 2), "a.b-2.jpeg");
  EXPECT_EQ(numbered_name("plain", 2), "plain-2");
}

}  // namespace
}  // namespace tolvane::documents
