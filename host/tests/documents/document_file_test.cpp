// Whole documents on disk: reading, replacing and stat-ing real files.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <random>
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

template <class T>
std::string outcome(const tolvane::Result<T>& r) {
  return r ? "ok" : r.error();
}

// What a save should put on disk for a UTF-8 text, worked out whole and
// apart from the writer: every break (CR LF, lone CR, lone LF) as the
// style's, then the encoding with its mark.
std::string file_bytes(std::string_view text, Encoding e, Eol eol) {
  std::string shaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      shaped += eol == Eol::Crlf ? "\r\n" : "\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      shaped += text[i];
    }
  }
  switch (e) {
    case Encoding::Utf8: return shaped;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + shaped;
    case Encoding::Utf16Le: return utf16_of(u32_of(shaped), false);
    case Encoding::Utf16Be: return utf16_of(u32_of(shaped), true);
    default: break;  // the legacy forms have tests of their own
  }
  return shaped;
}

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
    EXPECT_EQ(w->mtime_ms, stat_mtime(path));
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
  std::string lf = text;
  normalize_eol_in_place(lf);
  for (const char* enc : {"utf-8", "utf-8-bom", "utf-16le", "utf-16be"}) {
    for (const char* eol : {"lf", "crlf"}) {
      SCOPED_TRACE(std::string(enc) + " " + eol);
      const std::string path = dir / "big.txt";
      auto w = write_document(path, text, enc, eol);
      ASSERT_TRUE(w) << w.error();
      const std::string expected = file_bytes(text, *parse_encoding(enc), *parse_eol(eol));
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
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat old {};
  ASSERT_EQ(::stat(path.c_str(), &old), 0);
  auto w = write_document(path, "new", "utf-8", "lf");
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ(get(path), "new");
  struct stat now {};
  ASSERT_EQ(::stat(path.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino) << "a new file renamed over the old one";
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

// A link names where the text goes; it stays a link. A link to a missing
// file makes that file (a dangling link is a file not yet written).
TEST(WriteDocument, SymbolicLinksAreWrittenThrough) {
  TempDir dir;
  const std::string target = dir / "target.txt", link = dir / "link.txt";
  put(target, "target text");
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
  auto w = write_document(link, "through the link", "utf-8", "lf");
  ASSERT_TRUE(w) << w.error();
  EXPECT_TRUE(S_ISLNK(mode_of(link)));
  EXPECT_EQ(mode_of(target) & 07777, 0604u);
  EXPECT_EQ(get(target), "through the link");

  const std::string dangling = dir / "dangling.txt";
  ASSERT_EQ(::symlink("made.txt", dangling.c_str()), 0);
  auto made = write_document(dangling, "made", "utf-8", "lf");
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(S_ISLNK(mode_of(dangling)));
  EXPECT_EQ(get(dir / "made.txt"), "made");

  const std::string loop = dir / "loop.txt";
  ASSERT_EQ(::symlink("loop.txt", loop.c_str()), 0);
  auto looped = write_document(loop, "x", "utf-8", "lf");
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error(), "file error: Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling.txt", "link.txt", "loop.txt", "made.txt", "target.txt"}));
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

// A seeded random run of what a user does to one file: edits (line breaks
// of every kind among them, and U+FEFF anywhere), saves in any of the
// encodings and styles, and opening the file again. Each save's bytes are
// checked against a model: the text as characters, its breaks turned into
// the style's, encoded by the test's own encoders; each opening against the
// model's text with line feeds.
TEST(WriteDocument, RandomEditsSavesAndOpeningsFollowAModel) {
  std::mt19937 rng(20261217);
  const auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const char32_t pool[] = {U'a',      U'Z',      U' ',          U'\t',     U'\n',     U'\n',    U'\r',
                           U'\u00e9', U'\u20ac', U'\U0001F600', U'\uFEFF', U'\u0800', U'\uFFFF'};
  const Encoding encodings[] = {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Utf16Le, Encoding::Utf16Be};
  // Every break of the model (CR LF, lone CR, lone LF) as `brk`.
  const auto shaped = [](const std::u32string& text, std::u32string_view brk) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == U'\r' || text[i] == U'\n') {
        out += brk;
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  const auto bytes_of = [&](const std::u32string& text, Encoding e, Eol eol) {
    const std::u32string t = shaped(text, eol == Eol::Crlf ? U"\r\n" : U"\n");
    switch (e) {
      case Encoding::Utf8: return utf8_of(t);
      case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + utf8_of(t);
      case Encoding::Utf16Le: return utf16_of(t, false);
      case Encoding::Utf16Be: return utf16_of(t, true);
      default: break;
    }
    return std::string();
  };

  // Many saves, each flushed: in memory when the system offers it.
  TempDir dir(fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  const std::string path = dir / "model.txt";
  std::u32string model = U"first line\nsecond\n";
  Encoding encoding = Encoding::Utf8;
  Eol eol = Eol::Lf;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::size_t action = below(20);
    if (action < 9) {
      std::u32string run;
      // Now and then a run longer than one of the writer's pieces.
      const std::size_t length = action == 0 && model.size() < 150000 ? 40000 + below(40000) : 1 + below(12);
      for (std::size_t i = 0; i < length; ++i) run += pool[below(std::size(pool))];
      model.insert(below(model.size() + 1), run);
    } else if (action < 13) {
      const std::size_t at = below(model.size() + 1);
      model.erase(at, below(std::min<std::size_t>(model.size() - at, 30) + 1));
    } else if (action < 15) {
      encoding = encodings[below(4)];
      eol = below(2) ? Eol::Crlf : Eol::Lf;
    } else {
      auto w = write_document(path, utf8_of(model), encoding_id(encoding), eol_id(eol));
      ASSERT_TRUE(w) << w.error();
      const std::string expected = bytes_of(model, encoding, eol);
      const std::string on_disk = get(path);
      ASSERT_EQ(on_disk.size(), expected.size());
      ASSERT_TRUE(on_disk == expected) << show(on_disk) << " against " << show(expected);
      if (action < 18) continue;
      // Opened again: the text with line feeds. A UTF-8 text without a mark
      // that begins with U+FEFF cannot be told from one with a mark.
      auto r = read_document(path);
      ASSERT_TRUE(r) << r.error();
      std::u32string text = shaped(model, U"\n");
      Encoding read_as = encoding;
      if (encoding == Encoding::Utf8 && text.starts_with(U'\uFEFF')) {
        text.erase(0, 1);
        read_as = Encoding::Utf8Bom;
      }
      ASSERT_TRUE(r->content == utf8_of(text)) << show(r->content);
      EXPECT_EQ(r->encoding, read_as);
      if (text.find(U'\n') != std::u32string::npos) {
        EXPECT_EQ(r->eol, eol);
      }
      model = text;
      encoding = read_as;
    }
  }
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
// What a save keeps

// Everything about a file but its bytes that others see: who owns it, its
// bits, its extended attributes (the ACL among them) and its links.
struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  std::map<std::string, std::string> xattrs;
  bool operator==(const Identity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Identity& id) {
  out << "uid " << id.uid << " gid " << id.gid << " mode " << std::oct << id.mode << std::dec << " links " << id.links;
  for (const auto& [name, value] : id.xattrs) out << " " << name << "=" << show(value);
  return out;
}

Identity identity_of(const std::string& path) {
  Identity id;
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  id.uid = st.st_uid;
  id.gid = st.st_gid;
  id.mode = st.st_mode;
  id.links = st.st_nlink;
  char names[4096];
  const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t v = ::getxattr(path.c_str(), names + at, value, sizeof value);
    if (v >= 0) id.xattrs[names + at] = std::string(value, static_cast<std::size_t>(v));
  }
  return id;
}

// An access ACL in the kernel's extended-attribute form: the owner, one
// more user, the owning group, the mask and others.
std::string acl_granting(uid_t user) {
  std::string out;
  const auto u16 = [&](unsigned v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8); };
  const auto entry = [&](unsigned tag, unsigned perm, std::uint32_t id) {
    u16(tag), u16(perm), u16(id & 0xFFFF), u16(id >> 16);
  };
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  u16(2), u16(0);         // version 2
  entry(0x01, 6, kNone);  // user::rw-
  entry(0x02, 6, user);   // user:<user>:rw-
  entry(0x04, 4, kNone);  // group::r--
  entry(0x10, 6, kNone);  // mask::rw-
  entry(0x20, 0, kNone);  // other::---
  return out;
}

// The file stays the same file to everyone else, whoever saves it: root, or
// the unprivileged user where they may write the file. Each case's file is
// saved by both (the other user owning what the case says is "another's"),
// through the path the case names; afterwards the file it names has the new
// text and every property it had before.
TEST(WriteDocument, KeepsOwnerGroupBitsAttributesAndLinks) {
  if (!running_as_root()) GTEST_SKIP() << "files of another user need root to make";
  struct Saver {
    const char* name;
    uid_t uid;
    gid_t gid;
    uid_t other;  // the other user of the case
  };
  const Saver savers[] = {{"root", 0, 0, kNobody}, {"nobody", kNobody, kNobody, 0}};
  struct Paths {
    std::string folder, saved, file;  // the folder, the path saved, the file it names
    uid_t saver, other;
  };
  struct Case {
    const char* name;
    // Makes the file (old text "old\n") as root; answers the path to save
    // and the file it names.
    std::function<void(Paths&)> arrange;
    const char* outcome;
  };
  const auto file = [](const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    put(path, "old\n");
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  };
  const Case cases[] = {
      {"the saver's own file", [&](Paths& p) { file(p.file, p.saver, p.saver, 0640); }, "ok"},
      {"another user's file", [&](Paths& p) { file(p.file, p.other, p.other, 0606); }, "ok"},
      {"another group, the saver's file", [&](Paths& p) { file(p.file, p.saver, p.other, 0664); }, "ok"},
      {"setuid and setgid, another user's", [&](Paths& p) { file(p.file, p.other, p.other, 06757); }, "ok"},
      {"an ACL",
       [&](Paths& p) {
         file(p.file, p.other, p.other, 0600);
         const std::string acl = acl_granting(p.saver == 0 ? kNobody : p.saver);
         ASSERT_EQ(::setxattr(p.file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
             << std::strerror(errno);
       },
       "ok"},
      {"extended attributes",
       [&](Paths& p) {
         file(p.file, p.saver, p.saver, 0644);
         ASSERT_EQ(::setxattr(p.file.c_str(), "user.origin", "kept", 4, 0), 0) << std::strerror(errno);
         ASSERT_EQ(::setxattr(p.file.c_str(), "user.empty", "", 0, 0), 0) << std::strerror(errno);
       },
       "ok"},
      {"a symbolic link to a file in another folder",
       [&](Paths& p) {
         fs::create_directory(p.folder + "/real");
         p.file = p.folder + "/real/real.md";
         file(p.file, p.saver, p.saver, 0644);
         ASSERT_EQ(::symlink("real/real.md", p.saved.c_str()), 0);
       },
       "ok"},
      {"a chain of two links, the last one absolute",
       [&](Paths& p) {
         p.file = p.folder + "/target.md";
         file(p.file, p.saver, p.saver, 0644);
         ASSERT_EQ(::symlink(p.file.c_str(), (p.folder + "/middle").c_str()), 0);
         ASSERT_EQ(::symlink("middle", p.saved.c_str()), 0);
       },
       "ok"},
      {"two hard links",
       [&](Paths& p) {
         p.file = p.folder + "/other-name.md";
         file(p.file, p.saver, p.saver, 0644);
         ASSERT_EQ(::link(p.file.c_str(), p.saved.c_str()), 0);
       },
       "ok"},
      {"a FIFO",
       [&](Paths& p) {
         ASSERT_EQ(::mkfifo(p.file.c_str(), 0666), 0);
         ASSERT_EQ(::chown(p.file.c_str(), p.saver, p.saver), 0);
       },
       "file error: not a regular file"},
      {"a symbolic link to a FIFO",
       [&](Paths& p) {
         p.file = p.folder + "/pipe";
         ASSERT_EQ(::mkfifo(p.file.c_str(), 0666), 0);
         ASSERT_EQ(::symlink("pipe", p.saved.c_str()), 0);
       },
       "file error: not a regular file"},
      {"a device", [&](Paths& p) { ASSERT_EQ(::mknod(p.file.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); },
       "file error: not a regular file"},
      {"a name of 250 bytes",
       [&](Paths& p) {
         p.saved = p.file = p.folder + "/" + std::string(247, 'n') + ".md";
         file(p.file, p.saver, p.saver, 0644);
       },
       "ok"},
  };

  for (const auto& saver : savers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", saved by " + saver.name);
      TempDir dir;
      Paths p;
      p.folder = dir / "folder";
      p.saved = p.file = p.folder + "/doc.md";
      p.saver = saver.uid;
      p.other = saver.other;
      fs::create_directory(p.folder);
      ASSERT_EQ(::chown(dir.path().c_str(), saver.uid, saver.gid), 0);
      ASSERT_EQ(::chown(p.folder.c_str(), saver.uid, saver.gid), 0);
      c.arrange(p);
      if (::testing::Test::HasFatalFailure()) return;
      const Identity before = identity_of(p.file);
      struct stat st {};
      ASSERT_EQ(::stat(p.file.c_str(), &st), 0);
      const bool was_link = S_ISLNK(mode_of(p.saved));
      const std::vector<std::string> names = dir.names();

      const auto save = [&] { return outcome(write_document(p.saved, "new\n", "utf-8", "lf")); };
      EXPECT_EQ(saver.uid == 0 ? save() : as_unprivileged(save), c.outcome);

      Identity expected = before;
      // The system itself clears the set-ID bits of a file written by
      // someone without the right to keep them.
      if (saver.uid != 0 && before.uid != saver.uid) expected.mode &= ~static_cast<mode_t>(06000);
      EXPECT_EQ(identity_of(p.file), expected);
      EXPECT_EQ(S_ISLNK(mode_of(p.saved)), was_link);
      EXPECT_EQ(dir.names(), names);
      if (std::string(c.outcome) == "ok") {
        EXPECT_EQ(get(p.file), "new\n");
        EXPECT_EQ(get(p.saved), "new\n");
        std::vector<std::string> left;
        for (auto& e : fs::recursive_directory_iterator(p.folder))
          if (e.path().filename().string().ends_with(".tmp")) left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
      } else if (S_ISFIFO(st.st_mode)) {
        EXPECT_TRUE(S_ISFIFO(mode_of(p.file)));
      }
    }
  }
}

// In a folder everyone may write (sticky, as /tmp), another user may plant
// names beside the file: links to their own files, and files that look like
// leftovers of a killed save. The save neither stops at them nor writes
// through them nor removes them: nothing proves they are its own. A file of
// another user there may only be written in place, which the save does.
TEST(WriteDocument, NamesPlantedInAStickyFolderNeitherBlockNorMislead) {
  if (!running_as_root()) GTEST_SKIP() << "another user's names need root to plant";
  struct Saver {
    const char* name;
    uid_t uid, other;
  };
  for (const Saver& saver : {Saver{"root", 0, kNobody}, Saver{"nobody", kNobody, 0}}) {
    for (const bool own : {true, false}) {
      SCOPED_TRACE(std::string("saved by ") + saver.name + (own ? ", own file" : ", another user's file"));
      TempDir dir;
      const std::string shared = dir / "shared", victim = dir / "victim";
      ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
      fs::create_directory(shared);
      ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
      const std::string path = shared + "/doc.md";
      put(path, "old\n");
      const uid_t owner = own ? saver.uid : saver.other;
      ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
      put(victim, "the victim's own text");
      const Identity before = identity_of(path);

      const auto plant = [&](long pid) {
        // The names a save of this program has used and might use: a
        // process id, and a random suffix.
        const std::string link = shared + "/.doc.md.tmp-" + std::to_string(pid);
        const std::string leftover = shared + "/.doc.md.tmp-999999";
        const std::string random = shared + "/.doc.md.abcdefghijkl.tmp";
        if (::symlink(victim.c_str(), link.c_str()) != 0 || ::lchown(link.c_str(), saver.other, saver.other) != 0)
          return;
        put(leftover, "another save's text");
        if (::chown(leftover.c_str(), saver.other, saver.other) != 0) return;
        if (::symlink(victim.c_str(), random.c_str()) != 0) return;
        if (::lchown(random.c_str(), saver.other, saver.other) != 0) return;
      };
      const auto save = [&] { return outcome(write_document(path, "new\n", "utf-8", "lf")); };
      std::string answer;
      if (saver.uid == 0) {
        plant(::getpid());
        answer = save();
      } else {
        // The child's own id is the one it would have used.
        answer = as_unprivileged(save, [&] { plant(::getpid()); });
      }
      EXPECT_EQ(answer, "ok");
      EXPECT_EQ(get(path), "new\n");
      EXPECT_EQ(identity_of(path), before);
      EXPECT_EQ(get(victim), "the victim's own text");
      std::size_t entries = 0;
      for ([[maybe_unused]] auto& e : fs::directory_iterator(shared)) ++entries;
      EXPECT_EQ(entries, 4u) << "doc.md and the three planted names, nothing more or less";
    }
  }
}

// ---------------------------------------------------------------------------
// Stat

// ---------------------------------------------------------------------------
// The first screen of a large file

// Lines of mixed widths with characters of two and three bytes, past the
// size from which a file has a head.
std::string large_text(const char* eol = "\n") {
  std::string text;
  for (int n = 0; text.size() < kHeadFrom + 1000; ++n)
    text += "line " + std::to_string(n) + " \u00fcn\u00efc\u00f6d\u00e9 \u2192 " + std::string(n % 50, 'x') + eol;
  return text;
}

TEST(ReadDocumentHead, TheStartOfTheWholeReadCutAfterALineBreak) {
  TempDir dir;
  const std::string lf = large_text();
  struct Case {
    const char* name;
    std::string bytes;
    const char* encoding;
  };
  const Case cases[] = {
      {"utf-8", lf, "utf-8"},
      {"utf-8 with CRLF", large_text("\r\n"), "utf-8"},
      {"utf-8 with a mark", "\xEF\xBB\xBF" + lf, "utf-8-bom"},
      {"utf-16le", "\xFF\xFE" + utf16_of(u32_of(lf), false), "utf-16le"},
      {"utf-16be", "\xFE\xFF" + utf16_of(u32_of(lf), true), "utf-16be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "big.txt";
    put(path, c.bytes);
    const auto head = read_document_head(path);
    ASSERT_TRUE(head);
    const auto whole = read_document(path);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(encoding_id(head->encoding), c.encoding);
    EXPECT_EQ(head->size, c.bytes.size());
    ASSERT_FALSE(head->text.empty());
    EXPECT_LE(head->text.size(), kHeadBytes);
    EXPECT_GT(head->text.size(), kHeadBytes / 3);
    EXPECT_EQ(head->text.back(), '\n');
    EXPECT_EQ(head->text, whole->content.substr(0, head->text.size()));
  }
}

TEST(ReadDocumentHead, NoneWhereTheWholeReadMustDecide) {
  TempDir dir;
  const std::string lf = large_text();
  put(dir / "small", lf.substr(0, kHeadFrom - 1));
  put(dir / "one-line", std::string(kHeadFrom + 1, 'a') + "\n");
  put(dir / "latin1", "caf\xE9\n" + lf);
  put(dir / "binary", std::string("a\0b\n", 4) + lf);
  put(dir / "over-limit", lf);
  ASSERT_EQ(::truncate((dir / "over-limit").c_str(), static_cast<off_t>(kSizeLimit + 1)), 0);
  put(dir / "plain", lf);
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::optional<Encoding> as;
  };
  const Case cases[] = {
      {dir / "small", std::nullopt},   {dir / "one-line", std::nullopt},       {dir / "latin1", std::nullopt},
      {dir / "binary", std::nullopt},  {dir / "over-limit", std::nullopt},     {dir / "folder", std::nullopt},
      {dir / "missing", std::nullopt}, {dir / "plain", Encoding::Windows1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(read_document_head(c.path, c.as));
  }
}

TEST(ReadDocumentHead, AFaultPastTheHeadIsTheWholeReadsToFind) {
  TempDir dir;
  const std::string path = dir / "big.txt";
  put(path, "\xEF\xBB\xBF" + large_text() + "\xFF\n");
  EXPECT_TRUE(read_document_head(path));
  const auto whole = read_document(path);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error(), kNotText);
}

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
