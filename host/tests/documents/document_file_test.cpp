// Whole documents on disk: reading, replacing and stat-ing real files.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "documents/document_file.hpp"
#include "documents/document_text.hpp"
#include "documents/file_io.hpp"
#include "documents/utf_codec.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;
using namespace tolvane::documents::test_support;

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

std::int64_t stat_mtime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return mtime_ms(st.st_mtim);
}

// Root passes every permission check, so the cases about permission bits run
// in a child that has dropped to the unprivileged "nobody" user. fn's answer
// travels back through a pipe.
constexpr uid_t kNobody = 65534;
bool running_as_root() { return ::geteuid() == 0; }

// as_root_first runs in the child before it drops its rights (the child's
// own process id names its temporary files).
std::string as_unprivileged(const std::function<std::string()>& fn,
                            const std::function<void()>& as_root_first = nullptr) {
  if (!running_as_root()) return fn();
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (as_root_first) as_root_first();
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    const std::string answer = fn();
    if (::write(pipe_fds[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) ::_exit(4);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buf[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return answer;
}

void give_to_nobody(const std::string& path) {
  if (running_as_root()) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

std::string outcome(const tolvane::Result<std::int64_t>& r) { return r ? "ok" : r.error(); }

// ---------------------------------------------------------------------------
// Modification times

TEST(MtimeMs, MillisecondsTruncatedTowardZeroAndClamped) {
  struct Case {
    std::int64_t sec;
    long nsec;
    std::int64_t ms;
  };
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const Case cases[] = {
      {0, 0, 0},          {1, 999999999, 1999},     {1700000000, 123456789, 1700000000123},
      {-1, 0, -1000},     {-1, 500000000, -500},    {-1, 500500000, -499},  // -0.4995 s
      {-1, 999999999, 0},                                                   // -1 ns
      {max, 0, max},      {max / 1000 + 1, 0, max}, {min, 0, min},
      {5, 1000000000, 0},  // sub-second part out of range
      {5, -1, 0},
  };
  for (const auto& c : cases) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(c.sec);
    ts.tv_nsec = c.nsec;
    EXPECT_EQ(mtime_ms(ts), c.ms) << c.sec << " s " << c.nsec << " ns";
  }
}

// ---------------------------------------------------------------------------
// Reading files

TEST(ReadDocument, AnswersNormalisedTextWithItsForm) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* content;
    const char* encoding;
    const char* eol;
  };
  const Case cases[] = {
      {"empty", "", "", "utf-8", "lf"},
      {"one CRLF, one LF", "a\r\nb\nc", "a\nb\nc", "utf-8", "crlf"},
      {"one CRLF, two LFs", "a\r\nb\nc\n", "a\nb\nc\n", "utf-8", "lf"},
      {"two lone CRs", "a\rb\r", "a\nb\n", "utf-8", "crlf"},
      {"one CR, one LF", "a\rb\n", "a\nb\n", "utf-8", "lf"},
      {"utf-8 mark only", hex("EF BB BF"), "", "utf-8-bom", "lf"},
      {"utf-16le mark only", hex("FF FE"), "", "utf-16le", "lf"},
      {"utf-16be CRLF", hex("FE FF 00 61 00 0D 00 0A 00 62"), "a\nb", "utf-16be", "crlf"},
      {"utf-16le CRLF", hex("FF FE 61 00 0D 00 0A 00 62 00"), "a\nb", "utf-16le", "crlf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "doc.txt";
    put(path, c.bytes);
    auto r = read_document(path);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->content, c.content);
    EXPECT_EQ(encoding_id(r->encoding), c.encoding);
    EXPECT_EQ(eol_id(r->eol), c.eol);
    EXPECT_EQ(r->size, c.bytes.size());
    EXPECT_EQ(r->mtime_ms, stat_mtime(path));
  }
}

TEST(ReadDocument, RefusalsCarryTheirTexts) {
  TempDir dir;
  put(dir / "dump", "PGDMP\x01\x0e");
  put(dir / "binary", std::string("ab\0cd", 5));
  put(dir / "marked-latin1",
      "\xEF\xBB\xBF"
      "caf\xE9");
  put(dir / "plain", "x");
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir / "dump", kDump},
      {dir / "binary", kBinary},
      {dir / "marked-latin1", kNotText},
      {dir / "missing", "file error: No such file or directory (os error 2)"},
      {dir / "folder", "file error: Is a directory (os error 21)"},
      {dir / "plain/inside", "file error: Not a directory (os error 20)"},
      {"", "file error: No such file or directory (os error 2)"},
      {(dir / "plain") + std::string("\0.txt", 5), "file error: Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = read_document(c.path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(ReadDocument, SpecialFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string socket_path = dir / "sock";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string link_to_fifo = dir / "link";
  ASSERT_EQ(::symlink(fifo.c_str(), link_to_fifo.c_str()), 0);

  // A FIFO without a writer would block a plain open for ever; the alarm
  // turns such a fault into a failed run instead of a hung one.
  ::alarm(20);
  for (const std::string& path :
       {fifo, socket_path, link_to_fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    auto r = read_document(path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), "file error: not a regular file") << path;
  }
  ::alarm(0);
  ::close(sock);
}

TEST(ReadDocument, SizeLimitIsInclusive) {
  TempDir dir;
  // Sparse files: text in the binary-detection window, zeros after it.
  auto sparse = [&](const std::string& path, off_t size) {
    put(path, std::string(kBinaryWindow, 'a'));
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
  };
  const std::string at_limit = dir / "at-limit";
  sparse(at_limit, static_cast<off_t>(kSizeLimit));
  auto r = read_document(at_limit);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size, 104857600u);
  EXPECT_EQ(r->content.size(), 104857600u);
  EXPECT_EQ(r->content.substr(0, 3), "aaa");

  const std::string over = dir / "over";
  sparse(over, static_cast<off_t>(kSizeLimit) + 1);
  auto refused = read_document(over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kTooLarge);
}

// A file that grows between the size check and the read is read no further
// than one byte past the limit, then refused.
TEST(ReadDocument, GrowthPastTheLimitWhileReadingIsRefused) {
  TempDir dir;
  const std::string path = dir / "growing";
  std::string content;
  for (int i = 0; content.size() < 300000; ++i) content += std::to_string(i) + ' ';
  put(path, content);
  struct Case {
    std::uint64_t limit;
    bool fits;
  };
  const Case cases[] = {
      {content.size() - 1, false}, {content.size(), true}, {content.size() + 1, true}, {100, false}, {0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string got;
    auto r = file_io::read_chunks(fd, c.limit, [&](std::string_view piece) { got += piece; });
    const off_t consumed = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    if (c.fits) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, content.size());
      EXPECT_EQ(got, content);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), kTooLarge);
      EXPECT_EQ(static_cast<std::uint64_t>(consumed), c.limit + 1);
      EXPECT_LE(got.size(), c.limit);
    }
  }
}

TEST(ReadDocument, UnreadableFileFailsWithTheSystemText) {
  TempDir dir;
  give_to_nobody(dir.path());
  const std::string path = dir / "secret";
  put(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const std::string answer = as_unprivileged([&] {
    auto r = read_document(path);
    return r ? std::string("ok") : r.error();
  });
  EXPECT_EQ(answer, "file error: Permission denied (os error 13)");
}

// ---------------------------------------------------------------------------
// Writing files

TEST(WriteDocument, EveryEncodingAndStyleByteForByte) {
  TempDir dir;
  struct Case {
    const char* content;
    const char* encoding;
    const char* eol;
    const char* bytes;
    const char* read_back;
  };
  const char* mixed = "a\nb\r\nc\u20ac\U0001F600";
  const char* mixed_lf = "a\nb\nc\u20ac\U0001F600";
  const Case cases[] = {
      {mixed, "utf-8", "lf", "61 0A 62 0A 63 E2 82 AC F0 9F 98 80", mixed_lf},
      {mixed, "utf-8", "crlf", "61 0D 0A 62 0D 0A 63 E2 82 AC F0 9F 98 80", mixed_lf},
      {mixed, "utf-8-bom", "lf", "EF BB BF 61 0A 62 0A 63 E2 82 AC F0 9F 98 80", mixed_lf},
      {mixed, "utf-8-bom", "crlf", "EF BB BF 61 0D 0A 62 0D 0A 63 E2 82 AC F0 9F 98 80", mixed_lf},
      {mixed, "utf-16le", "lf", "FF FE 61 00 0A 00 62 00 0A 00 63 00 AC 20 3D D8 00 DE", mixed_lf},
      {mixed, "utf-16le", "crlf", "FF FE 61 00 0D 00 0A 00 62 00 0D 00 0A 00 63 00 AC 20 3D D8 00 DE", mixed_lf},
      {mixed, "utf-16be", "lf", "FE FF 00 61 00 0A 00 62 00 0A 00 63 20 AC D8 3D DE 00", mixed_lf},
      {mixed, "utf-16be", "crlf", "FE FF 00 61 00 0D 00 0A 00 62 00 0D 00 0A 00 63 20 AC D8 3D DE 00", mixed_lf},
      {"a\nb", "utf-16be", "crlf", "FE FF 00 61 00 0D 00 0A 00 62", "a\nb"},
      {"x\r\ny\r\n", "utf-8", "lf", "78 0A 79 0A", "x\ny\n"},
      {"x\ry\r\rz", "utf-8", "lf", "78 0A 79 0A 0A 7A", "x\ny\n\nz"},
      {"", "utf-16le", "crlf", "FF FE", ""},
      {"", "utf-8", "lf", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.eol + " " + show(c.content));
    const std::string path = dir / "out.txt";
    auto w = write_document(path, c.content, c.encoding, c.eol);
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(*w, stat_mtime(path));
    EXPECT_EQ(show(get(path)), show(hex(c.bytes)));

    auto r = read_document(path);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->content, c.read_back);
    EXPECT_EQ(encoding_id(r->encoding), c.encoding);
    if (std::strchr(c.read_back, '\n')) {
      EXPECT_EQ(eol_id(r->eol), c.eol);
    }
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.txt"});
}

// Large texts are shaped and encoded in pieces of 64 KiB as they are written;
// the file must equal the whole text converted at once, with a CR LF pair
// cut by a piece boundary, characters across boundaries and a lone CR at the
// end of a piece.
TEST(WriteDocument, LargeTextsWrittenInPiecesEqualTheWholeConverted) {
  TempDir dir;
  std::string text;
  int line = 0;
  // Lines of mixed text up to `offset`, padded exactly to it, then `s`.
  auto put_at = [&](std::size_t offset, std::string_view s) {
    for (;; ++line) {
      const char* next = line % 3 ? "x\u00e9\u20ac line\n" : "\U0001F600 crlf\r\n";
      if (text.size() + std::strlen(next) > offset) break;
      text += next;
    }
    text.append(offset - text.size(), 'a');
    text += s;
  };
  put_at(65535, "\r\n");         // the pair across the first boundary
  put_at(131070, "\U0001F600");  // four bytes across the second
  put_at(196605, "\rb");         // a lone CR closing the third piece
  put_at(262141, "\u20ac");      // three bytes across the fourth
  put_at(300000, "\n");
  ASSERT_TRUE(utf::valid_utf8(text));
  const std::string lf = normalize_eol(text);
  for (const char* enc : {"utf-8", "utf-8-bom", "utf-16le", "utf-16be"}) {
    for (const char* eol : {"lf", "crlf"}) {
      SCOPED_TRACE(std::string(enc) + " " + eol);
      const std::string path = dir / "big.txt";
      auto w = write_document(path, text, enc, eol);
      ASSERT_TRUE(w) << w.error();
      const std::string expected = encode_document(std::string(eol) == "crlf" ? to_crlf(lf) : lf, *parse_encoding(enc));
      const std::string written = get(path);
      ASSERT_EQ(written.size(), expected.size());
      EXPECT_TRUE(written == expected);
      // Read back across the reader's 128 KiB pieces.
      auto r = read_document(path);
      ASSERT_TRUE(r) << r.error();
      EXPECT_TRUE(r->content == lf);
      EXPECT_EQ(eol_id(r->eol), eol);
    }
  }
}

TEST(WriteDocument, ArgumentErrorsComeFirstAndTouchNothing) {
  TempDir dir;
  struct Case {
    std::string path, encoding, eol, error;
  };
  const Case cases[] = {
      {dir / "a", "UTF-8", "lf",
       "unsupported encoding: unknown variant `UTF-8`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`"},
      {dir / "a", "utf-8", "LF", "unsupported line ending: unknown variant `LF`, expected `lf` or `crlf`"},
      {dir / "a", "utf8", "cr",
       "unsupported encoding: unknown variant `utf8`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`"},
      {dir / "a", "", "",
       "unsupported encoding: unknown variant ``, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`"},
      {dir / "a", "utf-16le", "crlf ", "unsupported line ending: unknown variant `crlf `, expected `lf` or `crlf`"},
      // Arguments are checked before the path.
      {"", "utf-16", "lf",
       "unsupported encoding: unknown variant `utf-16`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`"},
  };
  for (const auto& c : cases) {
    auto w = write_document(c.path, "text", c.encoding, c.eol);
    ASSERT_FALSE(w) << c.encoding << " " << c.eol;
    EXPECT_EQ(w.error(), c.error);
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(WriteDocument, PathsWithoutAFileName) {
  for (const char* path : {"", "..", "/", ".", "./", "a/..", "/tmp/..", "//"}) {
    auto w = write_document(path, "x", "utf-8", "lf");
    ASSERT_FALSE(w) << path;
    EXPECT_EQ(w.error(), "file error: path has no file name") << path;
  }
}

TEST(WriteDocument, ReplacesThroughTheTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "plan.md";
  put(path, "old");
  // A leftover of a crashed write by a process with our id is overwritten.
  const std::string leftover = dir / (".plan.md.tmp-" + std::to_string(::getpid()));
  put(leftover, "junk from an earlier crash, longer than the new text");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  auto w = write_document(path, "new", "utf-8", "lf");
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ(get(path), "new");
  EXPECT_EQ(mode_of(path) & 07777, 0640u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"plan.md"});

  // A new file gets rw-rw-rw- less the creation mask.
  const mode_t old_mask = ::umask(027);
  auto created = write_document(dir / "new.md", "n", "utf-8", "lf");
  ::umask(old_mask);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(mode_of(dir / "new.md") & 07777, 0640u);

  // A relative path is taken against the working directory.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  auto relative = write_document("rel.md", "r", "utf-8-bom", "lf");
  fs::current_path(old_cwd);
  ASSERT_TRUE(relative) << relative.error();
  EXPECT_EQ(get(dir / "rel.md"), "\xEF\xBB\xBFr");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"new.md", "plan.md", "rel.md"}));
}

TEST(WriteDocument, SymbolicLinkIsReplacedByARegularFile) {
  TempDir dir;
  const std::string target = dir / "target.txt", link = dir / "link.txt";
  put(target, "target text");
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
  auto w = write_document(link, "through the link", "utf-8", "lf");
  ASSERT_TRUE(w) << w.error();
  EXPECT_TRUE(S_ISREG(mode_of(link)));
  EXPECT_EQ(mode_of(link) & 07777, 0604u);
  EXPECT_EQ(get(link), "through the link");
  EXPECT_EQ(get(target), "target text");
}

TEST(WriteDocument, MissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  auto w = write_document(dir / "missing/doc.md", "x", "utf-8", "lf");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), "file error: No such file or directory (os error 2)");
  EXPECT_TRUE(dir.names().empty());

  put(dir / "file", "f");
  auto through_file = write_document(dir / "file/doc.md", "x", "utf-8", "lf");
  ASSERT_FALSE(through_file);
  EXPECT_EQ(through_file.error(), "file error: Not a directory (os error 20)");

  // A folder where the file should be: the rename fails and the temporary
  // file goes away.
  fs::create_directory(dir / "folder");
  auto over_folder = write_document(dir / "folder", "x", "utf-8", "lf");
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error(), "file error: Is a directory (os error 21)");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"file", "folder"}));
}

// The user's own permissions decide, as the unprivileged owner of both the
// folder and the file: a file they may not write is never replaced (and its
// read says so), and one they may write is saved even where no temporary
// sibling can be made.
TEST(WriteDocument, PermissionsOfTheFileAndItsFolder) {
  struct Case {
    const char* name;
    mode_t folder_mode;
    mode_t file_mode;  // 0: no file yet
    const char* outcome;
    bool in_place;  // written into the same inode
  };
  constexpr const char* kDenied = "file error: Permission denied (os error 13)";
  const Case cases[] = {
      {"read-only file, writable folder", 0755, 0444, kDenied, false},
      {"read-only file, read-only folder", 0555, 0444, kDenied, false},
      {"writable file, read-only folder", 0555, 0640, "ok", true},
      {"new file, read-only folder", 0555, 0, kDenied, false},
      {"writable file, writable folder", 0755, 0640, "ok", false},
  };
  TempDir dir;
  give_to_nobody(dir.path());
  const std::string old_text = "old text, longer than the new one\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir / c.name;
    const std::string path = folder + "/doc.md";
    fs::create_directory(folder);
    give_to_nobody(folder);
    ino_t inode = 0;
    if (c.file_mode) {
      put(path, old_text);
      give_to_nobody(path);
      ASSERT_EQ(::chmod(path.c_str(), c.file_mode), 0);
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      inode = st.st_ino;
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    if (c.file_mode) {
      // Reading tells the page ahead of any save.
      EXPECT_EQ(as_unprivileged([&] {
                  auto r = read_document(path);
                  return r ? std::string(r->writable ? "writable" : "not writable") : r.error();
                }),
                (c.file_mode & 0200) ? "writable" : "not writable");
    }
    EXPECT_EQ(as_unprivileged([&] { return outcome(write_document(path, "new\n", "utf-16le", "crlf")); }), c.outcome);

    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    const bool written = std::string(c.outcome) == "ok";
    if (!c.file_mode) {
      EXPECT_TRUE(left.empty()) << left.size();
      continue;
    }
    EXPECT_EQ(left, std::vector<std::string>{"doc.md"});
    EXPECT_EQ(show(get(path)), show(written ? hex("FF FE 6E 00 65 00 77 00 0D 00 0A 00") : old_text));
    EXPECT_EQ(mode_of(path) & 07777, c.file_mode);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino == inode, !written || c.in_place);
  }
}

// A file written where it stands (its folder refuses a sibling) on a small
// file system: the new text's room is taken before the old text is touched,
// so a disk too full for it refuses the save and the file stays byte for
// byte; a text that fits replaces the old one exactly, whatever its length.
TEST(WriteDocument, InPlaceWriteOnAFullDiskKeepsTheOldText) {
  if (!running_as_root()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const auto text_of = [](std::size_t size, char seed) {
    std::string out;
    for (int line = 0; out.size() < size; ++line) out += std::string(1, seed) + " line " + std::to_string(line) + "\n";
    out.resize(size);
    return out;
  };
  struct Case {
    const char* name;
    bool fill_disk;
    std::size_t new_size;
    const char* outcome;
  };
  const Case cases[] = {
      {"longer text, no room left", true, 160 * 1024, "file error: No space left on device (os error 28)"},
      {"shorter text, no room left", true, 40 * 1024, "ok"},
      {"longer text with room", false, 160 * 1024, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    give_to_nobody(dir.path());
    const std::string mnt = dir / "small";
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
      std::string at;
      ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};

    // The folder is root's; the file is the unprivileged user's own.
    const std::string path = mnt + "/doc.md";
    const std::string old_text = text_of(100 * 1024, 'o');
    put(path, old_text);
    give_to_nobody(path);
    if (c.fill_disk) {
      const std::string filler = mnt + "/filler";
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'f');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
      }
      ASSERT_GT(fs::file_size(filler), 0u);
    }
    const std::string new_text = text_of(c.new_size, 'n');
    EXPECT_EQ(as_unprivileged([&] { return outcome(write_document(path, new_text, "utf-8", "lf")); }), c.outcome);
    const std::string now = get(path);
    const bool written = std::string(c.outcome) == "ok";
    EXPECT_EQ(now.size(), written ? new_text.size() : old_text.size());
    EXPECT_TRUE(now == (written ? new_text : old_text)) << show(now);
  }
}

// The temporary sibling's name is predictable. A link planted under it is
// never written through: in a folder the saving user owns it is removed and
// the save goes on; where it cannot be removed (another user's, in a sticky
// folder anyone may write) the save fails and says why.
TEST(WriteDocument, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  {
    TempDir dir;
    const std::string path = dir / "doc.md", victim = dir / "victim";
    put(path, "old");
    put(victim, "the victim's own text");
    const std::string temp = dir / (".doc.md.tmp-" + std::to_string(::getpid()));
    ASSERT_EQ(::symlink(victim.c_str(), temp.c_str()), 0);
    auto w = write_document(path, "new", "utf-8", "lf");
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(get(path), "new");
    EXPECT_TRUE(S_ISREG(mode_of(path)));
    EXPECT_EQ(get(victim), "the victim's own text");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"doc.md", "victim"}));
  }
  if (!running_as_root()) GTEST_SKIP() << "another user's link in a sticky folder needs root to plant";
  TempDir dir;
  give_to_nobody(dir.path());
  const std::string shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string path = shared + "/doc.md", victim = dir / "victim";
  put(path, "old");
  give_to_nobody(path);
  put(victim, "the victim's own text");
  give_to_nobody(victim);
  const auto plant = [&] {
    const std::string temp = shared + "/.doc.md.tmp-" + std::to_string(::getpid());
    if (::symlink(victim.c_str(), temp.c_str()) != 0) ::_exit(5);
  };
  const std::string answer =
      as_unprivileged([&] { return outcome(write_document(path, "new", "utf-8", "lf")); }, plant);
  EXPECT_EQ(answer.rfind("file error: the temporary file " + shared + "/.doc.md.tmp-", 0), 0u) << answer;
  EXPECT_NE(answer.find(" is in the way and cannot be removed"), std::string::npos) << answer;
  EXPECT_EQ(get(path), "old");
  EXPECT_EQ(get(victim), "the victim's own text");
}

// Temporary siblings left by killed saves go with the next save of the same
// file; those of a running process, of other files and names this service
// never makes stay.
TEST(WriteDocument, LeftoversOfSavesWhoseProcessEndedAreRemoved) {
  // A process that ended and was reaped, one that ended but is not reaped
  // yet, and one that runs until the end of the test.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const pid_t zombie = ::fork();
  if (zombie == 0) ::_exit(0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t live = ::fork();
  if (live == 0) {
    ::close(hold[1]);
    char c;
    (void)!::read(hold[0], &c, 1);
    ::_exit(0);
  }
  ::close(hold[0]);

  const auto tmp = [](const char* name, long pid, const char* tail = "") {
    return std::string(".") + name + ".tmp-" + std::to_string(pid) + tail;
  };
  struct Case {
    std::string name;
    bool kept;
  };
  const Case cases[] = {
      {tmp("plan.md", dead), false},       {tmp("plan.md", zombie), false},
      {tmp("plan.md", ::getpid()), false},  // overwritten and renamed by the save itself
      {tmp("plan.md", live), true},        {tmp("plan.md", 1), true},
      {tmp("other.md", dead), true},       {".plan.md.tmp-0" + std::to_string(dead), true},
      {tmp("plan.md", dead, "x"), true},   {tmp("plan.md", dead).substr(1), true},
  };
  TempDir dir;
  put(dir / "plan.md", "old");
  std::vector<std::string> expected{"plan.md"};
  for (const auto& c : cases) {
    put(dir / c.name, "bytes of an earlier save");
    if (c.kept) expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());

  auto w = write_document(dir / "plan.md", "new", "utf-8", "lf");
  EXPECT_TRUE(w) << w.error();
  EXPECT_EQ(get(dir / "plan.md"), "new");
  EXPECT_EQ(dir.names(), expected);

  ::close(hold[1]);
  ::waitpid(live, nullptr, 0);
  ::waitpid(zombie, nullptr, 0);
}

TEST(WriteDocument, TextOverTheLimitIsNotWritten) {
  TempDir dir;
  const std::string path = dir / "big.txt";
  std::string content(kSizeLimit + 1, 'a');
  auto w = write_document(path, content, "utf-8", "lf");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), kTooLarge);
  EXPECT_TRUE(dir.names().empty());
  // Text that is not UTF-8 never reaches the disk either.
  auto bad = write_document(path, "caf\xE9", "utf-16le", "lf");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), kNotText);
  EXPECT_TRUE(dir.names().empty());
}

// ---------------------------------------------------------------------------
// Stat

TEST(StatDocument, ExistenceTimeAndSize) {
  TempDir dir;
  put(dir / "file", "12345");
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    bool exists;
    std::optional<std::uint64_t> size;
  };
  const Case cases[] = {
      {dir / "file", true, 5u},
      {dir / "missing", false, std::nullopt},
      {dir / "missing/inside", false, std::nullopt},
      {dir / "folder", true, std::nullopt},  // size is the folder's own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto s = stat_document(c.path);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->exists, c.exists);
    if (!c.exists) {
      EXPECT_FALSE(s->mtime_ms);
      EXPECT_FALSE(s->size);
    } else {
      ASSERT_TRUE(s->mtime_ms && s->size);
      EXPECT_EQ(*s->mtime_ms, stat_mtime(c.path));
      if (c.size) {
        EXPECT_EQ(*s->size, *c.size);
      }
    }
  }
  auto through_file = stat_document(dir / "file/inside");
  ASSERT_FALSE(through_file);
  EXPECT_EQ(through_file.error(), "file error: Not a directory (os error 20)");
}

}  // namespace
