#include "store/store_file.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tolvane::store::StoreFile;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> folder_names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Runs fn in a forked child and answers its exit status; fn's bool is the exit
// code (true -> 0). Used where the child must change its identity or limits.
int in_child(const std::function<bool()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) _exit(fn() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tolvane-store-XXXXXX";
    root_ = mkdtemp(tmpl);
    dir_ = root_ / "com.tolvane.app";
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path file() const { return dir_ / "prefs.json"; }

  StoreFile loaded() {
    StoreFile store(dir_.string());
    auto r = store.load("prefs.json");
    EXPECT_TRUE(r.ok()) << r.error();
    return store;
  }

  static json ok(tolvane::Result<json> r) {
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : json("<failed>");
  }

  fs::path root_, dir_;
};

// The file's bytes for stores built through set, compared byte for byte.
TEST_F(StoreTest, WritesTheExactPrettyForm) {
  struct Case {
    const char* what;
    json entries;
    std::string expected;
  };
  const Case cases[] = {
      {"empty store", json::object(), "{}"},
      {"prefs with one member",
       {{"prefs", {{"theme", "night"}}}},
       "{\n  \"prefs\": {\n    \"theme\": \"night\"\n  }\n}"},
      {"prefs holding 1", {{"prefs", 1}}, "{\n  \"prefs\": 1\n}"},
      {"nested empty containers",
       {{"a", json::object()},
        {"b", json::array()},
        {"c", json::array({json::object(), json::array(), json::array({1})})}},
       "{\n  \"a\": {},\n  \"b\": [],\n  \"c\": [\n    {},\n    [],\n    [\n      1\n    ]\n  ]\n}"},
      {"snapshot slot set to null, booleans",
       {{"snap:0", nullptr}, {"snap:1", {{"dirty", true}, {"wrap", false}}}},
       "{\n  \"snap:0\": null,\n  \"snap:1\": {\n    \"dirty\": true,\n    \"wrap\": false\n  }\n}"},
      {"strings: UTF-8 kept, control characters escaped, slash not",
       {{"t",
         "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8 a/b \"q\" \\ \n\t\r\b\f\x01\x1f\x7f"}},
       "{\n  \"t\": \"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8 a/b \\\"q\\\" \\\\ "
       "\\n\\t\\r\\b\\f\\u0001\\u001f\x7f\"\n}"},
      {"non-ASCII key", {{"\xC3\xA9t\xC3\xA9", "x"}}, "{\n  \"\xC3\xA9t\xC3\xA9\": \"x\"\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreFile store = loaded();
    ok(store.clear());
    for (const auto& [key, value] : c.entries.items()) ok(store.set(key, value));
    ok(store.save());
    const std::string bytes = read_bytes(file());
    EXPECT_EQ(bytes, c.expected);
    // What was written reads back as the same entries.
    StoreFile again = loaded();
    EXPECT_EQ(ok(again.entries()), ok(store.entries()));
  }
}

// Numbers in their shortest exact form: the fewest digits that read back to
// the same value, whole floats without ".0", exponents without padding.
TEST_F(StoreTest, WritesNumbersInShortestExactForm) {
  struct Case {
    json value;
    const char* text;
  };
  const Case cases[] = {
      {json(1.0), "1"},
      {json(14.0), "14"},
      {json(-2.5), "-2.5"},
      {json(0.1), "0.1"},
      {json(0.1 + 0.2), "0.30000000000000004"},
      {json(123.456), "123.456"},
      {json(0.000001), "0.000001"},
      {json(1e-7), "1e-7"},
      {json(1.5e300), "1.5e+300"},
      {json(1e20), "100000000000000000000"},
      {json(1e21), "1e+21"},
      {json(5e-324), "5e-324"},
      {json(1.7976931348623157e308), "1.7976931348623157e+308"},
      {json(1712345678901.0), "1712345678901"},
      {json(0.0), "0"},
      {json(std::int64_t{-9223372036854775807LL - 1}), "-9223372036854775808"},
      {json(std::uint64_t{18446744073709551615ULL}), "18446744073709551615"},
      {json(0), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StoreFile store = loaded();
    ok(store.set("n", c.value));
    ok(store.save());
    EXPECT_EQ(read_bytes(file()), std::string("{\n  \"n\": ") + c.text + "\n}");
    // Exact: the text reads back to the very same number.
    const json back = json::parse(c.text);
    if (c.value.is_number_float()) {
      EXPECT_EQ(back.get<double>(), c.value.get<double>());
    } else {
      EXPECT_EQ(back, c.value);
    }
  }
}

// A missing, damaged or foreign file starts an empty store, silently; it is
// left alone until the next save replaces it.
TEST_F(StoreTest, DamagedFilesGiveAnEmptyStoreAndTheNextSaveReplacesThem) {
  const std::string cases[] = {
      "[]",
      "null",
      "{\"prefs\": {\"theme\": ",
      "",
      "\"night\"",
      "42",
      std::string("\x00\xff\x13\x89garbage\xfe{", 14),
      "{\"a\":1}{\"b\":2}",
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    write_bytes(file(), content);
    StoreFile store = loaded();
    EXPECT_EQ(ok(store.length()), 0);
    EXPECT_EQ(ok(store.get("prefs")), nullptr);
    EXPECT_EQ(read_bytes(file()), content);
    ok(store.set("prefs", 1));
    ok(store.save());
    EXPECT_EQ(read_bytes(file()), "{\n  \"prefs\": 1\n}");
  }
}

TEST_F(StoreTest, FirstRunCreatesTheFoldersOnFirstSave) {
  const fs::path deep = root_ / "data" / "more" / "com.tolvane.app";
  StoreFile store(deep.string());
  ok(store.load("prefs.json"));
  EXPECT_EQ(ok(store.get("prefs")), nullptr);
  EXPECT_EQ(ok(store.has("prefs")), false);
  EXPECT_FALSE(fs::exists(root_ / "data")) << "opening must not create anything";

  ok(store.save());
  EXPECT_EQ(read_bytes(deep / "prefs.json"), "{}");
  const mode_t mask = umask(0);
  umask(mask);
  for (const fs::path& d : {root_ / "data", root_ / "data" / "more", deep}) {
    struct stat st {};
    ASSERT_EQ(stat(d.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask) << d;
  }
}

TEST_F(StoreTest, LoadRefusesNamesThatAreNotPlainFileNames) {
  for (const char* name : {"../x.json", "..", ".", "", "/tmp/x.json", "sub/prefs.json", "prefs.json/"}) {
    SCOPED_TRACE(name);
    StoreFile store(dir_.string());
    auto r = store.load(name);
    EXPECT_FALSE(r.ok());
    // Nothing was loaded, so nothing can be written anywhere.
    EXPECT_FALSE(store.save().ok());
  }
  EXPECT_FALSE(fs::exists(root_ / "x.json"));
  StoreFile store(dir_.string());
  for (const char* name : {"prefs.json", "..prefs.json", "a..b"}) EXPECT_TRUE(store.load(name).ok()) << name;
}

TEST_F(StoreTest, OperationsWorkOnTheEntriesInMemory) {
  write_bytes(file(), R"({"prefs": {"theme": "ink"}, "snap:0": null})");
  StoreFile store(dir_.string());
  EXPECT_FALSE(store.get("prefs").ok()) << "no store loaded yet";
  ok(store.load("prefs.json"));

  EXPECT_EQ(ok(store.get("prefs")), json({{"theme", "ink"}}));
  EXPECT_EQ(ok(store.get("snap:0")), nullptr);
  EXPECT_EQ(ok(store.has("snap:0")), true) << "a stored null is present";
  EXPECT_EQ(ok(store.get("snap:1")), nullptr);
  EXPECT_EQ(ok(store.has("snap:1")), false);
  EXPECT_EQ(ok(store.length()), 2);

  ok(store.set("snap:1", {{"text", "x"}}));
  EXPECT_EQ(ok(store.keys()), json({"prefs", "snap:0", "snap:1"}));
  EXPECT_EQ(ok(store.values()), json({{{"theme", "ink"}}, nullptr, {{"text", "x"}}}));
  EXPECT_EQ(ok(store.entries()),
            json::parse(R"([["prefs", {"theme": "ink"}], ["snap:0", null], ["snap:1", {"text": "x"}]])"));
  EXPECT_EQ(ok(store.remove("snap:0")), true);
  EXPECT_EQ(ok(store.remove("snap:0")), false);

  // Nothing is written before save.
  EXPECT_EQ(read_bytes(file()), R"({"prefs": {"theme": "ink"}, "snap:0": null})");
  // Loading the same store again (a reloaded page) keeps what is in memory.
  ok(store.load("prefs.json"));
  EXPECT_EQ(ok(store.has("snap:1")), true);

  ok(store.clear());
  EXPECT_EQ(ok(store.length()), 0);
  ok(store.set("k", 1));
  ok(store.reset());
  EXPECT_EQ(ok(store.keys()), json::array());

  // close forgets the unsaved entries; the next load reads the file again.
  ok(store.close());
  EXPECT_FALSE(store.length().ok());
  ok(store.load("prefs.json"));
  EXPECT_EQ(ok(store.length()), 2);
}

TEST_F(StoreTest, ReloadRereadsTheFile) {
  StoreFile store = loaded();
  ok(store.set("a", 1));
  write_bytes(file(), R"({"b": 2})");
  ok(store.reload());
  EXPECT_EQ(ok(store.keys()), json({"b"}));

  // A damaged file does not wipe the entries on an explicit reread.
  write_bytes(file(), "{\"b\": ");
  EXPECT_FALSE(store.reload().ok());
  EXPECT_EQ(ok(store.get("b")), 2);

  // A file that is gone means an empty store.
  fs::remove(file());
  ok(store.reload());
  EXPECT_EQ(ok(store.length()), 0);
}

// A save goes through a temporary file and a rename: when it cannot finish,
// the old file is left whole and no stray file remains.
TEST_F(StoreTest, FailedSaveInReadOnlyFolderKeepsTheOldFile) {
  const std::string old = "{\n  \"prefs\": {\n    \"theme\": \"ink\"\n  }\n}";
  write_bytes(file(), old);
  StoreFile store = loaded();
  ok(store.set("snap:0", "unsaved text"));
  // The file itself stays writable for everyone: writing it in place would
  // succeed, replacing it needs the folder.
  fs::permissions(root_, fs::perms(0755));
  fs::permissions(file(), fs::perms(0666));
  fs::permissions(dir_, fs::perms(0555));

  const int status = in_child([&] {
    // Root ignores permission bits; act as an ordinary user.
    if (geteuid() == 0 && setuid(65534) != 0) return false;
    return !store.save().ok();
  });
  EXPECT_EQ(status, 0) << "the save should have failed";
  EXPECT_EQ(read_bytes(file()), old);
  EXPECT_EQ(folder_names(dir_), std::set<std::string>{"prefs.json"});
}

TEST_F(StoreTest, FailedSaveOnAFullDiskKeepsTheOldFile) {
  const std::string old = "{\n  \"prefs\": 1\n}";
  write_bytes(file(), old);
  StoreFile store = loaded();
  ok(store.set("snap:0", std::string(1 << 20, 'x')));

  // A file size limit makes every write past 64 KiB fail with EFBIG, as a
  // full disk would.
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    return !store.save().ok();
  });
  EXPECT_EQ(status, 0) << "the save should have failed";
  EXPECT_EQ(read_bytes(file()), old);
  EXPECT_EQ(folder_names(dir_), std::set<std::string>{"prefs.json"});

  // Without the limit the same save goes through, and the entries were kept.
  ok(store.save());
  StoreFile again = loaded();
  EXPECT_EQ(ok(again.get("snap:0")).get<std::string>().size(), 1u << 20);
}

}  // namespace
