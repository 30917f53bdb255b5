/*
 * Exercises how file names handed to the program become documents to open. One group of tests
 * builds real files, folders and links in a scratch folder and checks which arguments come back as
 * paths, and in what form. A table then checks the UTF-8 repair of broken names. The last group
 * drives the queue: paths gather until the page takes the list, and later arrivals go out through
 * the send callback instead. A recorder stands in for the page's event channel, so each test can
 * compare the taken list with the sent events.
 */
#include "bridge/pending_open.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "documents/utf_codec.hpp"

namespace {

namespace fs = std::filesystem;
using tolvane::bridge::paths_from_args;
using tolvane::bridge::PendingOpen;
using tolvane::documents::utf::lossy_utf8;
using Paths = std::vector<std::string>;

// A scratch folder that is also the working directory while the test runs,
// so that relative names are resolved against it.
class ArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tolvane-args-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    dir_ = mkdtemp(tmpl);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream("notes.txt") << "hello\n";
    std::ofstream("-dash.txt") << "x\n";
    fs::create_directory("folder");
    fs::create_symlink("notes.txt", "link.txt");
    fs::create_symlink("missing.txt", "dangling.txt");
    fs::create_symlink("folder", "folder-link");
  }
  void TearDown() override {
    // Leave the scratch folder before deleting it, or the process would stay in a working
    // directory that no longer exists.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  fs::path dir_, old_cwd_;
};

TEST_F(ArgsTest, KeepsOnlyExistingRegularFilesAndFoldersAsAbsolutePaths) {
  const std::string notes = (dir_ / "notes.txt").string();
  const std::string link = (dir_ / "link.txt").string();
  const std::string folder = (dir_ / "folder").string();
  const std::string folder_link = (dir_ / "folder-link").string();
  const Paths args = {
      "program-name-that-does-not-exist",
      "-v",
      "--open=notes.txt",
      "-dash.txt",
      "-",
      "missing.txt",
      "folder",
      "folder/",
      "folder-link",
      "dangling.txt",
      "",
      "notes.txt",
      notes,
      "./notes.txt",
      "folder/../notes.txt",
      "link.txt",
      "notes.txt",
      ".",
  };
  // Order and repeats survive: "folder" and "folder/" both give the same path, and five spellings
  // of notes.txt give it five times. Links keep their own names. "-dash.txt" is dropped although
  // such a file exists, because of its leading dash.
  EXPECT_EQ(paths_from_args(args, dir_.string()),
            (Paths{folder, folder, folder_link, notes, notes, notes, notes, link, notes, dir_.string()}));
}

TEST_F(ArgsTest, RelativeNamesBelongToTheLaunchingFolderNotOurs) {
  // A second launch from another folder: its "notes.txt" is that folder's.
  const fs::path elsewhere = dir_ / "folder";
  std::ofstream(elsewhere / "notes.txt") << "theirs\n";
  std::ofstream(elsewhere / "only-there.txt") << "x\n";
  // link.txt exists in the working directory but not in the folder passed in, so its absence shows
  // that the working directory is not consulted.
  EXPECT_EQ(paths_from_args({"notes.txt", "only-there.txt", "link.txt"}, elsewhere.string()),
            (Paths{(elsewhere / "notes.txt").string(), (elsewhere / "only-there.txt").string()}));
  // ".." after a link to a folder is the link target's parent, not ours.
  fs::create_directories(dir_ / "deep/inner");
  std::ofstream(dir_ / "deep/x.txt") << "x\n";
  fs::create_directory_symlink(dir_ / "deep/inner", dir_ / "shortcut");
  // Dropping "shortcut/.." as text would give x.txt in the scratch folder, which does not exist.
  // Followed on disk it reaches deep/x.txt, so the path is kept unshortened.
  EXPECT_EQ(paths_from_args({"shortcut/../x.txt"}, dir_.string()), Paths{(dir_ / "shortcut/../x.txt").string()});
}

TEST_F(ArgsTest, DropsTheProgramItselfHoweverItIsNamed) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  fs::create_symlink(exe, "program-link");
  // The same file under a different string: a plain comparison of path texts would not recognise
  // it.
  const std::string doubled = exe.parent_path().string() + "//" + exe.filename().string();
  const Paths args = {exe.string(), doubled, fs::relative(exe, dir_).string(), "program-link", "notes.txt"};
  EXPECT_EQ(paths_from_args(args, dir_.string()), Paths{(dir_ / "notes.txt").string()});
  // A copy of the program is another file, and is kept.
  fs::copy_file(exe, "copy-of-program");
  EXPECT_EQ(paths_from_args({"copy-of-program"}, dir_.string()), Paths{(dir_ / "copy-of-program").string()});
}

TEST_F(ArgsTest, NamesThatAreNotUtf8GetReplacementCharacters) {
  std::ofstream("bad\xff.txt") << "x\n";
  EXPECT_EQ(paths_from_args({"bad\xff.txt"}, dir_.string()), Paths{dir_.string() + "/bad\xEF\xBF\xBD.txt"});
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
  struct Case {
    std::string in, out;
  };
  const std::string R = "\xEF\xBF\xBD";
  // One mark stands for each longest piece that could still begin a character. E2 82 is a valid
  // start, so it gives one mark; in ED A0 80 no byte can continue the one before, so it gives
  // three. The literal is split before "b" because b is a hex digit and would join the escape.
  const Case cases[] = {
      {"plain/ascii.txt", "plain/ascii.txt"},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"\xC0\x80", R + R},          // overlong NUL
      {"\xED\xA0\x80", R + R + R},  // surrogate
      {"\xE2\x82"
       "x",
       R + "x"},                            // truncated three-byte sequence
      {"\xF0\x9F\x98", R},                  // truncated at the end
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {"\xF5", R},
  };
  for (const Case& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

// Records every ne:open-files event.
struct Sent {
  std::mutex mutex;
  std::vector<Paths> events;
  tolvane::bridge::SendOpenFiles sender() {
    // The callback holds a pointer to this recorder, which must therefore outlive every copy of
    // it.
    return [this](const Paths& p) {
      std::lock_guard lock(mutex);
      events.push_back(p);
    };
  }
};

TEST(PendingOpen, QueuesUntilTakenThenSends) {
  PendingOpen pending;
  Sent sent;
  pending.queue({"cli.txt"});
  pending.emit_open_files({"a.txt", "b.txt"}, sent.sender());
  pending.emit_open_files({}, sent.sender());
  EXPECT_TRUE(sent.events.empty()) << "nothing is sent before the page takes the list";
  EXPECT_FALSE(pending.ready());

  EXPECT_EQ(pending.take_open_paths(), (Paths{"cli.txt", "a.txt", "b.txt"}));
  EXPECT_TRUE(pending.ready());
  EXPECT_EQ(pending.take_open_paths(), Paths{}) << "a second take answers nothing";

  pending.emit_open_files({"c.txt", "c.txt"}, sent.sender());
  pending.emit_open_files({}, sent.sender());
  // The repeated path stays within a single event, and the empty list produced no event at all.
  EXPECT_EQ(sent.events, std::vector<Paths>{(Paths{"c.txt", "c.txt"})});
  EXPECT_EQ(pending.take_open_paths(), Paths{}) << "what was sent is not also queued";
}

TEST(PendingOpen, TakeBeforeAnyArrivalSendsEverythingAfterwards) {
  PendingOpen pending;
  Sent sent;
  // Even an empty answer counts as the take: from here on arrivals are sent, not queued.
  EXPECT_EQ(pending.take_open_paths(), Paths{});
  pending.emit_open_files({"late.txt"}, sent.sender());
  EXPECT_EQ(sent.events, std::vector<Paths>{Paths{"late.txt"}});
  EXPECT_EQ(pending.take_open_paths(), Paths{});
}

// Second launches may arrive on other threads while the page takes the list:
// every path must arrive exactly once, in the answer or in an event.
TEST(PendingOpen, EveryPathIsDeliveredExactlyOnceUnderConcurrency) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  for (int round = 0; round < 20; ++round) {
    PendingOpen pending;
    Sent sent;
    std::atomic<int> emitted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        auto send = sent.sender();
        for (int i = 0; i < kPerThread;) {
          Paths batch;
          // The bound is worked out again as i moves: from i = 0 it is 1, 2, then 3, so the batch
          // takes 0, 1 and 2 and stops at i = 3. Each thread thus sends 666 batches of three and a
          // last one of two.
          for (int n = 0; n < 1 + i % 3 && i < kPerThread; ++n, ++i)
            batch.push_back(std::to_string(t) + "/" + std::to_string(i));
          pending.emit_open_files(std::move(batch), send);
          // Counts batches, not paths: the four threads make 2668, and the take waits for 8000 / 6
          // / 2 = 666 of them, so arrivals fall on both sides of it.
          emitted.fetch_add(1);
        }
      });
    }
    // Take somewhere in the middle of the arrivals.
    while (emitted.load() < kThreads * kPerThread / 6 / 2) std::this_thread::yield();
    const Paths taken = pending.take_open_paths();
    // After the joins no sender is running, so the events can be read below without the mutex.
    for (auto& th : threads) th.join();

    std::map<std::string, int> seen;
    for (const auto& p : taken) ++seen[p];
    for (const auto& event : sent.events)
      for (const auto& p : event) ++seen[p];
    // Names are unique by thread and index, so a smaller map means a lost path; the counts below
    // catch one delivered twice.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread)) << "round " << round;
    for (const auto& [path, count] : seen) ASSERT_EQ(count, 1) << path;
    EXPECT_EQ(pending.take_open_paths(), Paths{});
  }
}

}  // namespace
