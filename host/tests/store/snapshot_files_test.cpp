#include "store/snapshot_files.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tolvane::store::SnapshotFiles;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class SnapshotFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tolvane-snapshots-XXXXXX";
    root_ = mkdtemp(tmpl);
    data_ = root_ / "com.tolvane.app";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path folder() const { return data_ / "snapshots"; }
  static json stale(SnapshotFiles& files) {
    auto r = files.stale();
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : json::array();
  }

  fs::path root_, data_;
};

// A page loaded again in the same process (its web process died) starts its
// document ids over: the last life's snapshots must be offered to it, never
// written over by its own.
TEST_F(SnapshotFilesTest, ANewPageLifeIsOfferedTheLastLifesSnapshotsAndWritesBesideThem) {
  SnapshotFiles files(data_.string());
  files.begin_life();  // a first life: nothing to let go
  ASSERT_TRUE(files.write("doc-1", json::object(), "before the crash", false, false).ok());
  EXPECT_EQ(stale(files), json::array()) << "its own life's snapshots are not left-overs";

  files.begin_life();
  ASSERT_TRUE(files.write("doc-1", json::object(), "the new life's", false, false).ok());
  json listed = stale(files);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["text"], "before the crash");
  ASSERT_TRUE(files.discard(listed[0]["key"].get<std::string>()).ok());

  files.begin_life();  // again, with this life's snapshot still there
  listed = stale(files);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["text"], "the new life's");
}

TEST_F(SnapshotFilesTest, PiecesAndChangesComeBackOnlyOnceTheirInstanceIsGone) {
  const json meta = {{"path", "/tmp/a.txt"}, {"eol", "crlf"}};
  const json change = {{"changes", json::array({3, json::array({0, "x"})})}, {"meta", meta}};
  auto first = std::make_unique<SnapshotFiles>(data_.string());
  // A text with a line break, a quote and a character cut nowhere between pieces.
  ASSERT_TRUE(first->write("doc-1", meta, "ab\n\"", false, true).ok());
  ASSERT_TRUE(first->write("doc-1", nullptr, "é€😀", true, false).ok());
  ASSERT_TRUE(first->append("doc-1", change).ok());
  ASSERT_TRUE(first->write("doc-2", json::object(), "", false, false).ok());
  ASSERT_TRUE(first->remove("doc-2").ok());

  SnapshotFiles second(data_.string());
  EXPECT_EQ(stale(second), json::array()) << "a live instance's snapshots are never offered";

  first.reset();  // gone as a killed process is: its lock is dropped, its files stay
  json listed = stale(second);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["meta"], meta);
  EXPECT_EQ(listed[0]["text"], "ab\n\"é€😀");
  EXPECT_EQ(listed[0]["entries"], json::array({change}));

  // The lister holds the gone instance's lock now: a third one starting
  // meanwhile sees nothing to offer.
  SnapshotFiles third(data_.string());
  EXPECT_EQ(stale(third), json::array());
  EXPECT_FALSE(third.discard(listed[0]["key"].get<std::string>()).ok()) << "only the lister may remove it";

  ASSERT_TRUE(second.discard(listed[0]["key"].get<std::string>()).ok());
  EXPECT_EQ(names_in(folder()), std::set<std::string>{}) << "no file and no lock left";

  // A lock file left alone by a run that is gone goes at the next listing;
  // a live instance's stays.
  ASSERT_TRUE(third.write("doc-1", json::object(), "x", false, false).ok());
  ASSERT_TRUE(third.remove("doc-1").ok());
  std::ofstream(folder() / "0123456789abcdef.lock");
  EXPECT_EQ(stale(second), json::array());
  EXPECT_EQ(names_in(folder()), std::set<std::string>{third.instance() + ".lock"});
}

TEST_F(SnapshotFilesTest, ADamagedOrTornLineEndsTheChangesThatApply) {
  auto writer = std::make_unique<SnapshotFiles>(data_.string());
  ASSERT_TRUE(writer->write("doc-1", json::object(), "text", false, false).ok());
  ASSERT_TRUE(writer->append("doc-1", {{"n", 1}}).ok());
  const std::string name = writer->instance() + "-doc-1.snap";
  writer.reset();
  const auto add = [&](std::string_view bytes) { std::ofstream(folder() / name, std::ios::app) << bytes; };

  SnapshotFiles reader(data_.string());
  add("{\"n\": 2}\n{\"n\"");  // a torn last line
  EXPECT_EQ(stale(reader)[0]["entries"], json::parse(R"([{"n":1},{"n":2}])"));
  add(": 3}\ngarbage\n{\"n\": 4}\n");  // a damaged line hides what follows it
  EXPECT_EQ(stale(reader)[0]["entries"], json::parse(R"([{"n":1},{"n":2},{"n":3}])"));
}

TEST_F(SnapshotFilesTest, RefusesWhatCannotBeWrittenAndKeepsTheFileWhole) {
  SnapshotFiles files(data_.string());
  EXPECT_FALSE(files.append("doc-1", json::object()).ok()) << "a change needs a whole snapshot first";
  EXPECT_FALSE(files.write("../prefs", json::object(), "x", false, false).ok());
  EXPECT_FALSE(files.write("doc-1", json::object(), "x", true, false).ok()) << "a piece needs its first one";
  ASSERT_TRUE(files.write("doc-1", {{"v", 1}}, "kept", false, false).ok());
  const fs::path file = folder() / (files.instance() + "-doc-1.snap");
  const std::string before = read_bytes(file);

  // A full disk, as the file size limit makes it: the failure is the
  // system's text, and neither the file nor a temporary one is left broken.
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(before.size() + 4), static_cast<rlim_t>(before.size() + 4)};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto appended = files.append("doc-1", {{"changes", std::string(100, 'x')}});
    const auto rewritten = files.write("doc-1", {{"v", 2}}, std::string(100, 'y'), false, false);
    const bool said = !appended.ok() && appended.error().find("File too large") != std::string::npos;
    _exit(said && !rewritten.ok() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_bytes(file), before);
  EXPECT_EQ(names_in(folder()), (std::set<std::string>{files.instance() + ".lock", file.filename().string()}));
}

}  // namespace
