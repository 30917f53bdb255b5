// The documents folder of phone-sized pages (path.* and fs.*), reached
// through the dispatcher as the page reaches it.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dispatcher_fixture.hpp"

namespace {

using DocumentsFolderTest = DispatcherTest;

// Every path is checked after `..` and symbolic links are resolved; only files the user handed over may
// be read from outside it.
TEST_F(DocumentsFolderTest, RefusesEveryPathOutsideIt) {
  const fs::path docs = dir / "documents";
  // The folder sits inside the fixture's own `dir`, so `dir` itself and the files beside
  // `documents` count as outside and can be planted there freely.
  ASSERT_EQ(*call("path.documentDir", nullptr), Json(docs.string()));
  // The folder is made through the dispatcher, which also shows that the folder's own path is
  // accepted. It must exist before the streams below, because std::ofstream creates no directories
  // and would fail silently.
  ASSERT_TRUE(call("fs.mkdir", Json{{"path", docs.string()}, {"recursive", true}}).ok());
  std::ofstream(dir / "secret.txt") << "secret";
  std::ofstream(docs / "inside.md") << "# inside";
  // `escape` points back at the parent, so documents/escape/secret.txt looks inside as text but
  // resolves to dir/secret.txt.
  fs::create_symlink(dir, docs / "escape");
  // The target is absent on purpose: a write that followed this link would create planted.txt
  // outside the folder, which is checked at the end.
  fs::create_symlink(dir / "planted.txt", docs / "dangling");
  fs::create_directory(dir / "elsewhere");
  // Here the link's parent exists but its target does not, so a recursive mkdir that followed it
  // could make elsewhere/nowhere and then x below it.
  fs::create_symlink(dir / "elsewhere" / "nowhere", docs / "deadlink-dir");

  const std::string outside = "is outside the documents folder " + docs.string();
  // Each row breaks the rule in one place. `sub` is never created, so the path through it must be
  // judged without its existing: sub/.. leads back to documents and the next .. to `dir`. The two
  // copies check each end separately, first a source outside that nobody handed over, then a
  // target outside.
  const std::vector<std::pair<std::string, Json>> refused = {
      {"fs.readDir", Json{{"path", dir.string()}}},
      {"fs.exists", Json{{"path", (docs / ".." / "secret.txt").string()}}},
      {"fs.readFile", Json{{"path", "/etc/passwd"}}},
      {"fs.readFile", Json{{"path", (docs / "escape" / "secret.txt").string()}}},
      {"fs.readFile", Json{{"path", (docs / "sub" / ".." / ".." / "secret.txt").string()}}},
      {"fs.writeFile", Json{{"path", (docs / "dangling").string()}, {"data", {104, 105}}}},
      {"fs.mkdir", Json{{"path", (docs / "deadlink-dir" / "x").string()}, {"recursive", true}}},
      {"fs.copyFile", Json{{"fromPath", (dir / "secret.txt").string()}, {"toPath", (docs / "copy.txt").string()}}},
      {"fs.copyFile", Json{{"fromPath", (docs / "inside.md").string()}, {"toPath", (dir / "out.md").string()}}},
      {"fs.mkdir", Json{{"path", dir.string()}}},
  };
  for (const auto& [op, args] : refused) {
    auto r = call(op, args);
    ASSERT_FALSE(r.ok()) << op << " " << args.dump();
    EXPECT_NE(r.error().find(outside), std::string::npos) << r.error();
  }
  // A relative path is turned down for its form, with its own message, even though
  // documents/inside.md would name a real file if read against `dir`.
  auto relative = call("fs.exists", Json{{"path", "documents/inside.md"}});
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error(), "fs.exists refused: documents/inside.md is not an absolute path");
  // A refusal must also leave nothing behind. The link targets are checked rather than the links,
  // since a followed link would have created the file there.
  EXPECT_FALSE(fs::exists(dir / "planted.txt"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "nowhere"));
  EXPECT_FALSE(fs::exists(docs / "copy.txt"));
  EXPECT_FALSE(fs::exists(dir / "out.md"));
}

TEST_F(DocumentsFolderTest, CopiesInWhatTheUserHandedOver) {
  const fs::path docs = dir / "documents";
  const fs::path picked = dir / "picked.md";
  const fs::path opened = dir / "opened.txt";
  std::ofstream(picked) << "picked";
  std::ofstream(opened) << "opened";
  host.picked = picked.string();
  host.open_paths = Json::array({opened.string()});
  // These two calls are what hand the files over, so they have to come before the copies. Both
  // files lie outside the folder, just like secret.txt, which the test above may not copy.
  ASSERT_EQ(*call("dialog.open", Json::object()), Json(picked.string()));
  ASSERT_EQ(*call("take_open_paths", nullptr), host.open_paths);

  ASSERT_TRUE(call("fs.mkdir", Json{{"path", docs.string()}, {"recursive", true}}).ok());
  // A missing file inside the folder is an answer of false, not an error.
  EXPECT_EQ(*call("fs.exists", Json{{"path", (docs / "picked.md").string()}}), Json(false));
  for (const auto& [from, to] : {std::pair{picked, docs / "picked.md"}, std::pair{opened, docs / "opened.txt"}}) {
    auto r = call("fs.copyFile", Json{{"fromPath", from.string()}, {"toPath", to.string()}});
    ASSERT_TRUE(r.ok()) << r.error();
  }
  // The source is still allowed at this point, so the failure comes from the taken name alone. The
  // read further down finds the bytes of "opened", which shows that the existing file was not
  // overwritten by "picked".
  auto again = call("fs.copyFile", Json{{"fromPath", picked.string()}, {"toPath", (docs / "opened.txt").string()}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "fs.copyFile failed: " + (docs / "opened.txt").string() + " already exists");

  auto listed = call("fs.readDir", Json{{"path", docs.string()}});
  ASSERT_TRUE(listed.ok()) << listed.error();
  // The size is asserted first because the next lines index both entries. opened.txt was copied in
  // last but is expected first, so the listing does not follow the order of arrival.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0]["name"], "opened.txt");
  EXPECT_EQ((*listed)[1],
            (Json{{"name", "picked.md"}, {"isFile", true}, {"isDirectory", false}, {"isSymlink", false}}));
  EXPECT_EQ(*call("fs.readFile", Json{{"path", (docs / "opened.txt").string()}}), Json({111, 112, 101, 110, 101, 100}));
  ASSERT_TRUE(call("fs.writeFile", Json{{"path", (docs / "new.md").string()}, {"data", {104, 105}}}).ok());
  EXPECT_EQ(*call("fs.readFile", Json{{"path", (docs / "new.md").string()}}), Json({104, 105}));
  EXPECT_EQ(*call("path.join", Json{{"paths", {docs.string(), "new.md"}}}), Json((docs / "new.md").string()));
}

// fs.writeFile makes new files only, of byte values only: the data arrives
// as JSON text, where anything else is refused before a file is made, and a
// name already taken (by a file, or a link to one) is refused untouched.
TEST_F(DocumentsFolderTest, WritesOnlyNewFilesOfBytes) {
  const fs::path docs = dir / "documents";
  ASSERT_TRUE(call("fs.mkdir", Json{{"path", docs.string()}, {"recursive", true}}).ok());
  // The data is parsed from text so that each number keeps the form the page wrote: 1e2 becomes a
  // floating-point value, although it equals 100.
  const auto write = [&](const fs::path& p, const char* data) {
    return call("fs.writeFile", Json{{"path", p.string()}, {"data", Json::parse(data)}});
  };
  // 4294967361 is 2^32 + 65, which would pass as 65 if it were cut to 32 bits before the range
  // check.
  for (const char* data :
       {"[4294967361]", "[-1]", "[256]", "[65.5]", "[1e2]", "[\"65\"]", "[true]", "[null]", "[[65]]"}) {
    // The same name is used for every row, so a file left by one row would also make the next fail
    // with "already exists" instead of the expected message.
    auto r = write(docs / "bad.bin", data);
    ASSERT_FALSE(r.ok()) << data;
    EXPECT_EQ(r.error(), "invalid arguments for fs.writeFile: `data` must hold byte values") << data;
    EXPECT_FALSE(fs::exists(docs / "bad.bin")) << data;
  }
  // 0 and 255 are the ends of the accepted range, and the zero byte must not end the content
  // early.
  ASSERT_TRUE(write(docs / "good.bin", "[0, 65, 255]").ok());
  EXPECT_EQ(*call("fs.readFile", Json{{"path", (docs / "good.bin").string()}}), Json({0, 65, 255}));

  std::ofstream(docs / "taken.md") << "kept";
  fs::create_symlink(docs / "taken.md", docs / "link.md");
  // For the link, the error names the path that was asked for, not the file it points to.
  for (const fs::path& p : {docs / "taken.md", docs / "link.md"}) {
    auto r = write(p, "[104, 105]");
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.error(), "fs.writeFile failed: " + p.string() + " already exists");
  }
  std::ifstream in(docs / "taken.md");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "kept");
  EXPECT_TRUE(fs::is_symlink(docs / "link.md"));

  // A write that fails part way (a full disk) leaves no part of a file.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path small = docs / "small";
  fs::create_directory(small);
  // The tmpfs holds 64 KiB, or 65536 bytes, and the write below sends 100000, so space runs out
  // only after the file could be started.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  auto full =
      call("fs.writeFile", Json{{"path", (small / "big.bin").string()}, {"data", Json(std::vector<int>(100000, 65))}});
  // This is read before the unmount, because afterwards the path shows the empty directory
  // underneath and the file would seem gone in any case. The assertions wait until after the
  // unmount, so a failing one cannot leave the mount in place.
  const bool left = fs::exists(small / "big.bin");
  ::umount2(small.c_str(), MNT_DETACH);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "fs.writeFile failed: " + (small / "big.bin").string() + ": No space left on device");
  EXPECT_FALSE(left);
}

}  // namespace
