// A save with an expectation writes only over the file the document last
// read or wrote: whatever another program did to the path in between
// refuses it, and the path is left as that program left it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "documents/document_file.hpp"
#include "documents/file_io.hpp"
#include "test_support.hpp"

using namespace tolvane::documents;
using namespace tolvane::documents::test_support;

namespace {

constexpr std::string_view kRefused = "the file changed on disk since it was last read or written";

FileIdentity identity_at(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return identity_of(st);
}

void set_mtime(const std::string& path, std::int64_t sec) {
  const struct timespec times[2] = {{sec, 0}, {sec, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SaveGuard, WritesOnlyOverTheFileItExpects) {
  struct Case {
    const char* what;
    // Another program's doing between the read and the save.
    std::function<void(const std::string& path, const std::string& dir)> meanwhile;
    bool written;
    const char* after;  // the path's content afterwards; null: no file
  };
  const std::vector<Case> cases = {
      {"nothing happened", [](auto&, auto&) {}, true, "mine\n"},
      {"only touched again with the same time", [](auto& p, auto&) { set_mtime(p, 1000000); }, true, "mine\n"},
      {"rewritten in place, same size, later time",
       [](auto& p, auto&) {
         put(p, "thirs\n");
         set_mtime(p, 2000000);
       },
       false, "thirs\n"},
      {"rewritten in place, size changed, same time",
       [](auto& p, auto&) {
         put(p, "theirs, longer\n");
         set_mtime(p, 1000000);
       },
       false, "theirs, longer\n"},
      {"replaced by a rename, same size and time",
       [](auto& p, auto& d) {
         put(d + "/other", "their\n");
         set_mtime(d + "/other", 1000000);
         ASSERT_EQ(::rename((d + "/other").c_str(), p.c_str()), 0);
       },
       false, "their\n"},
      {"deleted", [](auto& p, auto&) { ASSERT_EQ(::unlink(p.c_str()), 0); }, false, nullptr},
      {"made a folder",
       [](auto& p, auto&) {
         ASSERT_EQ(::unlink(p.c_str()), 0);
         ASSERT_EQ(::mkdir(p.c_str(), 0755), 0);
       },
       false, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "notes.txt";
    put(path, "text\n");
    set_mtime(path, 1000000);
    auto read = read_document(path);
    ASSERT_TRUE(read) << read.error();
    const FileIdentity seen{read->dev, read->ino, read->size, read->mtime_ms};
    EXPECT_TRUE(same_identity(seen, identity_at(path))) << c.what;
    c.meanwhile(path, dir.path());
    auto w = write_document(path, "mine\n", "utf-8", "lf", ExpectedFile{false, seen});
    EXPECT_EQ(bool(w), c.written) << c.what << ": " << (w ? "written" : w.error());
    if (!c.written && !w) {
      EXPECT_EQ(w.error(), kRefused) << c.what;
    }
    struct stat st {};
    if (c.after) {
      EXPECT_EQ(get(path), c.after) << c.what;
    } else if (::stat(path.c_str(), &st) == 0) {
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
    }
    // No temporary file is left beside it either way.
    for (const std::string& name : dir.names()) {
      EXPECT_TRUE(name == "notes.txt") << c.what << ": " << name;
    }
    // What a write answers is the file it made, for the next save to expect.
    if (w) {
      EXPECT_TRUE(same_identity(*w, identity_at(path))) << c.what;
    }
  }
}

TEST(SaveGuard, AnExpectedAbsenceRefusesAFileThatAppeared) {
  TempDir dir;
  const std::string path = dir / "gone.txt";
  ASSERT_TRUE(write_document(path, "back\n", "utf-8", "lf", ExpectedFile{true, {}}));
  auto again = write_document(path, "again\n", "utf-8", "lf", ExpectedFile{true, {}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), kRefused);
  EXPECT_EQ(get(path), "back\n");
}

// A folder on the way that became a plain file holds no file to write over:
// the save fails with the system's own reason, not as a change on disk.
TEST(SaveGuard, AFolderOnTheWayThatBecameAFileFailsWithItsOwnReason) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "project").c_str(), 0755), 0);
  const std::string path = dir / "project/todo.txt";
  put(path, "todo\n");
  const FileIdentity seen = identity_at(path);
  ASSERT_EQ(::rename((dir / "project").c_str(), (dir / "moved").c_str()), 0);
  put(dir / "project", "not a folder");
  auto w = write_document(path, "mine\n", "utf-8", "lf", ExpectedFile{false, seen});
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), "file error: Not a directory (os error 20)");
  EXPECT_EQ(get(dir / "project"), "not a folder");
}

// The check runs once more right before the old file goes: a change made
// while the new bytes were being written refuses the save as well, by the
// rename and by the write in place (a file with a second hard link).
TEST(SaveGuard, TheLastCheckComesJustBeforeTheFileIsReplaced) {
  for (const bool linked : {false, true}) {
    TempDir dir;
    const std::string path = dir / "notes.txt";
    put(path, "text\n");
    if (linked) {
      ASSERT_EQ(::link(path.c_str(), (dir / "twin").c_str()), 0);
    }
    const FileIdentity seen = identity_at(path);
    bool changed = false;
    auto status = file_io::replace_file_streamed(
        path,
        [&](const file_io::PieceWriter& write) {
          // Another program saves while our bytes are on their way.
          if (!changed) {
            changed = true;
            put(path, "theirs, meanwhile\n");
          }
          write("mine\n");
        },
        file_io::InPlace::Allowed,
        [&] {
          return check_expected(path, ExpectedFile{false, seen});
        });
    ASSERT_FALSE(status) << (linked ? "in place" : "by rename");
    EXPECT_EQ(status.error(), kRefused);
    EXPECT_EQ(get(path), "theirs, meanwhile\n") << (linked ? "in place" : "by rename");
    for (const std::string& name : dir.names()) {
      EXPECT_TRUE(name == "notes.txt" || name == "twin") << name;
    }
  }
}

}  // namespace
