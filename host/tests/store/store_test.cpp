#include "store/store_file.hpp"
#include "store/store_salvage.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

// A store the page could have written: preferences, a session, two snapshots.
json sample_store() {
  return {{"prefs", {{"theme", "ink"}, {"fontSize", 17}}},
          {"session", {{"files", json::array({{{"path", "/tmp/a.md"}, {"anchor", 3}}})}, {"active", 0}}},
          {"snap:0", {{"id", "doc-1"}, {"name", "notes.md"}, {"path", nullptr}, {"text", "first draft\nline two"}}},
          {"snap:1", {{"id", "doc-2"}, {"name", "todo.txt"}, {"path", nullptr}, {"text", "second text"}}}};
}

// The sample's bytes with the byte at the first occurrence of marker (plus
// offset) changed by one bit.
std::string flipped(std::string_view marker, std::size_t offset, unsigned char bit) {
  std::string bytes = tolvane::store::store_text(sample_store());
  const std::size_t at = bytes.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  bytes[at + offset] = static_cast<char>(static_cast<unsigned char>(bytes[at + offset]) ^ bit);
  return bytes;
}

std::string moved_name_of(const json& reply) {
  const json& to = reply["damaged"]["movedTo"];
  return to.is_string() ? fs::path(to.get<std::string>()).filename().string() : "";
}

// Whatever is found in the store file's place that is not a store is moved
// aside under a new name, never deleted or written over; what can still be
// read out of it is the new store, written to a fresh file at once.
TEST_F(StoreTest, DamagedStoresAreMovedAsideAndWhatIsIntactIsSalvaged) {
  const std::string whole = tolvane::store::store_text(sample_store());
  const std::set<std::string> all{"prefs", "session", "snap:0", "snap:1"};
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::set<std::string> salvaged;
    bool as_nobody = false;
  };
  const auto bytes = [](std::string content) { return [content](const fs::path& p) { write_bytes(p, content); }; };
  const Case cases[] = {
      {"truncated inside the last snapshot",
       bytes(whole.substr(0, whole.find("second") + 3)),
       {"prefs", "session", "snap:0"}},
      {"garbage", bytes(std::string("\x00\xff\x13\x89garbage\xfe{\n  \"x", 18)), {}},
      {"one byte flipped inside a snapshot's text (not UTF-8 any more)",
       bytes(flipped("first draft", 2, 0x80)),
       {"prefs", "session", "snap:1"}},
      {"the quote closing a snapshot's text flipped",
       bytes(flipped("line two\"", 8, 0x01)),
       {"prefs", "session", "snap:1"}},
      {"one byte flipped inside the preferences",
       bytes(flipped("\"theme\":", 7, 0x01)),
       {"session", "snap:0", "snap:1"}},
      {"one byte flipped in the key of the session",
       bytes(flipped("\"session\"", 0, 0x02)),
       {"prefs", "snap:0", "snap:1"}},
      {"the separator after the preferences flipped", bytes(flipped("},\n  \"session\"", 1, 0x01)), all},
      {"the final brace flipped", bytes(flipped("\n}", 1, 0x01)), all},
      {"empty", bytes(""), {}},
      {"valid JSON that is not an object", bytes("[]"), {}},
      {"huge: a whole store, then 200 MB of zeros",
       [&](const fs::path& p) {
         write_bytes(p, whole);
         fs::resize_file(p, 200u << 20);  // sparse: cheap to make, costly to read whole
       },
       all},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, {}},
      {"a folder with a file inside",
       [](const fs::path& p) {
         fs::create_directory(p);
         write_bytes(p / "inside.txt", "keep");
       },
       {}},
      {"unreadable",
       [&](const fs::path& p) {
         write_bytes(p, whole);
         fs::permissions(p, fs::perms::none);
       },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(file());
    std::string before;
    if (fs::is_regular_file(file())) before = read_bytes(file());

    json reply;
    if (c.as_nobody) {
      // Root reads a file of mode 000: an ordinary user cannot.
      fs::permissions(root_, fs::perms(0755));
      fs::permissions(dir_, fs::perms(0777));
      const fs::path answer = root_ / "reply.json";
      write_bytes(answer, "");
      fs::permissions(answer, fs::perms(0666));
      EXPECT_EQ(in_child([&] {
                  if (geteuid() == 0 && setuid(65534) != 0) return false;
                  StoreFile store(dir_.string());
                  auto r = store.load("prefs.json");
                  if (!r.ok()) return false;
                  std::ofstream(answer) << r->dump();
                  return true;
                }),
                0);
      reply = json::parse(read_bytes(answer));
    } else {
      StoreFile store(dir_.string());
      reply = ok(store.load("prefs.json"));
      std::set<std::string> keys;
      for (const auto& k : ok(store.keys())) keys.insert(k.get<std::string>());
      EXPECT_EQ(keys, c.salvaged);
      for (const std::string& k : c.salvaged) EXPECT_EQ(ok(store.get(k)), sample_store()[k]) << k;
    }

    // Told, with the path and where the file went.
    ASSERT_TRUE(reply.contains("damaged")) << reply;
    EXPECT_EQ(reply["damaged"]["path"], file().string());
    EXPECT_FALSE(reply["damaged"]["reason"].get<std::string>().empty());
    std::set<std::string> told;
    for (const auto& k : reply["damaged"]["salvaged"]) told.insert(k.get<std::string>());
    EXPECT_EQ(told, c.salvaged);
    const std::string moved = moved_name_of(reply);
    EXPECT_TRUE(std::regex_match(moved, std::regex(R"(prefs\.json\.damaged-\d{8}T\d{6}Z)"))) << moved;

    // The thing itself, moved whole: same kind, same bytes, same content.
    const fs::path aside = dir_ / moved;
    const fs::file_status st = fs::symlink_status(aside);
    if (fs::is_regular_file(st) && !c.as_nobody) {
      EXPECT_EQ(read_bytes(aside), before);
    }
    if (std::string(c.what).starts_with("a FIFO")) {
      EXPECT_TRUE(fs::is_fifo(st));
    }
    if (std::string(c.what).starts_with("a folder")) {
      EXPECT_EQ(read_bytes(aside / "inside.txt"), "keep");
    }
    EXPECT_TRUE(fs::exists(st));

    // The fresh file holds what was salvaged, and nothing else.
    json fresh = json::object();
    for (const std::string& k : c.salvaged) fresh[k] = sample_store()[k];
    EXPECT_EQ(json::parse(read_bytes(file())), fresh);
  }
}

// Every single-byte change and every truncation of a store's text: what the
// salvage gives back is never a value the store did not hold, except for at
// most the one member the change fell in, and it loses no other member.
TEST(StoreSalvage, OneDamagedByteCostsAtMostOneMember) {
  const json store = sample_store();
  const std::string whole = tolvane::store::store_text(store);
  const auto check = [&](const std::string& text, std::size_t at, std::size_t max_lost) {
    const json got = tolvane::store::salvage_entries(text);
    std::size_t lost = 0, invented = 0;
    for (const auto& [key, value] : store.items())
      if (!got.contains(key) || got[key] != value) ++lost;
    for (const auto& [key, value] : got.items())
      if (!store.contains(key)) ++invented;
    // A changed key's name gives the member under another name: still one.
    EXPECT_LE(lost, max_lost) << "at byte " << at << ": " << got.dump();
    EXPECT_LE(invented, lost) << "at byte " << at << ": " << got.dump();
  };
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (unsigned char bit : {0x01, 0x02, 0x08, 0x20, 0x80}) {
      std::string text = whole;
      text[at] = static_cast<char>(static_cast<unsigned char>(text[at]) ^ bit);
      // A key changed into another one that is there ("snap:1" to "snap:0")
      // leaves two members under one name: one of them has to go.
      bool repeats = false;
      for (const auto& [key, value] : store.items()) {
        const std::string line = "\n  \"" + key + "\":";
        repeats |= text.find(line) != text.rfind(line);
      }
      check(text, at, repeats ? 2 : 1);
    }
  }
  // Cut short: the members that ended before the cut are all there.
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::size_t complete = 0;
    for (const auto& [key, value] : store.items()) {
      const std::size_t member = whole.find("\n  \"" + key + "\"");
      const std::size_t next = whole.find("\n  \"", member + 1);
      if ((next == std::string::npos ? whole.size() - 2 : next - 1) <= at) ++complete;
    }
    check(whole.substr(0, at), at, store.size() - complete);
  }
}

TEST_F(StoreTest, ADamagedCopyIsNeverOverwrittenByTheNextOne) {
  std::set<std::string> asides;
  for (const char* content : {"one{", "two{", "three{"}) {
    write_bytes(file(), content);
    StoreFile store = loaded();  // the same second, mostly: the names must still differ
  }
  for (const auto& name : folder_names(dir_))
    if (name.starts_with("prefs.json.damaged-")) asides.insert(read_bytes(dir_ / name));
  EXPECT_EQ(asides, (std::set<std::string>{"one{", "two{", "three{"}));
}

// A folder in the store's place inside a folder that may not be changed:
// it cannot be moved, so nothing is ever written over it, and the user is
// told so; the store still works in memory.
TEST_F(StoreTest, ADamagedStoreThatCannotBeMovedIsNeverWrittenOver) {
  fs::create_directory(file());
  write_bytes(file() / "inside.txt", "keep");
  fs::permissions(root_, fs::perms(0755));
  fs::permissions(dir_, fs::perms(0555));
  const int status = in_child([&] {
    if (geteuid() == 0 && setuid(65534) != 0) return false;
    StoreFile store(dir_.string());
    auto r = store.load("prefs.json");
    if (!r.ok() || !r->contains("damaged") || !(*r)["damaged"]["movedTo"].is_null()) return false;
    if (!(*r)["damaged"].contains("notMoved")) return false;
    if (!store.set("prefs", 1).ok() || store.get("prefs").value() != 1) return false;
    auto saved = store.save();
    return !saved.ok() && saved.error().find("nothing is written over it") != std::string::npos;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(read_bytes(file() / "inside.txt"), "keep");
  EXPECT_EQ(folder_names(dir_), std::set<std::string>{"prefs.json"});
}

// Between a load and a save, another program left something unreadable in
// the file's place: the save moves it aside and keeps what another instance
// had put in it, instead of replacing it.
TEST_F(StoreTest, ASaveNeverReplacesAFileItCouldNotRead) {
  StoreFile store = loaded();
  ok(store.set("mine", 1));
  ok(store.save());
  const std::string broken = "{\n  \"mine\": 1,\n  \"theirs\": 2,\n  \"lost\": [";
  write_bytes(file(), broken);
  ok(store.set("later", 3));
  const json reply = ok(store.save());
  ASSERT_TRUE(reply.contains("damaged")) << reply;
  EXPECT_EQ(read_bytes(dir_ / moved_name_of(reply)), broken);
  EXPECT_EQ(json::parse(read_bytes(file())), json({{"mine", 1}, {"theirs", 2}, {"later", 3}}));
  EXPECT_EQ(ok(store.get("theirs")), 2);
}

// Two instances on one data folder: each writes only the keys it set or
// removed onto the file as it is at that moment.
TEST_F(StoreTest, TwoInstancesKeepEachOthersKeys) {
  StoreFile a = loaded();
  StoreFile b = loaded();
  ok(a.set("prefs", {{"theme", "ink"}}));
  ok(a.set("snap:0", "a's text"));
  ok(a.save());
  ok(b.set("session", {{"files", json::array()}}));
  ok(b.set("snap:1", "b's text"));
  ok(b.save());
  EXPECT_EQ(json::parse(read_bytes(file())), json({{"prefs", {{"theme", "ink"}}},
                                                   {"snap:0", "a's text"},
                                                   {"session", {{"files", json::array()}}},
                                                   {"snap:1", "b's text"}}));
  // A removal is a change of its own too; keys b never saw stay.
  ok(a.remove("snap:0"));
  ok(a.set("prefs", {{"theme", "night"}}));
  ok(a.save());
  ok(b.set("snap:1", "b's newer text"));
  ok(b.save());
  EXPECT_EQ(
      json::parse(read_bytes(file())),
      json({{"prefs", {{"theme", "night"}}}, {"session", {{"files", json::array()}}}, {"snap:1", "b's newer text"}}));
  // After a save an instance sees the others' keys.
  EXPECT_EQ(ok(b.get("prefs")), json({{"theme", "night"}}));
  EXPECT_EQ(ok(b.has("snap:0")), false);
}

// A lock that is never let go (an instance stopped while writing) makes
// the save fail instead of freezing the window; the file stays as it was.
TEST_F(StoreTest, ALockNeverReleasedFailsTheSaveInsteadOfWaitingForever) {
  StoreFile store = loaded();
  ok(store.set("a", 1));
  ok(store.save());
  const int held = open((file().string() + ".lock").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ok(store.set("a", 2));
  auto r = store.save();
  EXPECT_FALSE(r.ok());
  if (!r.ok()) {
    EXPECT_NE(r.error().find("held"), std::string::npos) << r.error();
  }
  EXPECT_EQ(json::parse(read_bytes(file())), json({{"a", 1}}));
  close(held);
  // Once it is free, the change that waited goes in.
  ok(store.save());
  EXPECT_EQ(json::parse(read_bytes(file())), json({{"a", 2}}));
}

// Real processes saving at the same time: the lock keeps each one's
// reread-merge-write whole, so no key is lost to a race.
TEST_F(StoreTest, ConcurrentInstancesNeverLoseAKey) {
  constexpr int kWriters = 6, kRounds = 40;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      StoreFile store(dir_.string());
      bool good = store.load("prefs.json").ok();
      for (int r = 0; r < kRounds && good; ++r)
        good = store.set("writer:" + std::to_string(w), r).ok() && store.save().ok();
      _exit(good ? 0 : 1);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  json expected = json::object();
  for (int w = 0; w < kWriters; ++w) expected["writer:" + std::to_string(w)] = kRounds - 1;
  EXPECT_EQ(json::parse(read_bytes(file())), expected);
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
  EXPECT_EQ(folder_names(dir_), (std::set<std::string>{"prefs.json", "prefs.json.lock"}));

  // Without the limit the same save goes through, and the entries were kept.
  ok(store.save());
  StoreFile again = loaded();
  EXPECT_EQ(ok(again.get("snap:0")).get<std::string>().size(), 1u << 20);
}

}  // namespace
