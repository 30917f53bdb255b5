/*
 * Reads folders with readdir and applies the ignore rules to what they hold. list_folder returns
 * one folder's entries, sorted, with ignored ones flagged; walk_files goes through the whole tree
 * and leaves them out. Both build paths relative to the root with joined, the form IgnoreRules
 * expects, and use absolute to reach the disk.
 */
#include "folders/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "folders/ignore_rules.hpp"

namespace tolvane::folders {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string joined(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  out.push_back('/');
  out.append(name);
  return out;
}

std::string absolute(const std::string& root, std::string_view rel) {
  return rel.empty() ? root : root + "/" + std::string(rel);
}

// Whether an entry is a folder; `follow` decides whether a link to one counts.
bool is_folder(int dir_fd, const dirent* e, bool follow) {
  if (e->d_type == DT_DIR) return true;
  // Some file systems report no type, so DT_UNKNOWN goes on to fstatat, as does a link when links
  // are followed.
  if (e->d_type != DT_UNKNOWN && (e->d_type != DT_LNK || !follow)) return false;
  struct stat st {};
  if (fstatat(dir_fd, e->d_name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode);
}

bool dots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Whether `dir` or a folder above it (below the root) is ignored.
bool inside_ignored(const std::string& root, std::string_view dir) {
  IgnoreRules rules;
  rules.add_file_of(root, "");
  std::string at;
  size_t start = 0;
  while (start < dir.size()) {
    size_t end = dir.find('/', start);
    if (end == std::string_view::npos) end = dir.size();
    if (!at.empty()) at.push_back('/');
    at.append(dir.substr(start, end - start));
    // Checked before the folder's own ignore file is read: once a parent is ignored, a "!" rule
    // further down cannot take it back.
    if (rules.ignored(at, true)) return true;
    rules.add_file_of(root, at);
    start = end + 1;
  }
  return false;
}

}  // namespace

// Compares byte by byte, except where both names have digits at the same point; there the whole
// runs are compared as text, so long numbers cannot overflow. "a10" and "a9" have runs of 2 and 1
// digits, so a9 comes first. "a007" and "a7" tie on value and are settled by the final plain
// comparison, which puts a007 first.
bool natural_less(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Compare the values without leading zeros: longer is larger, then digit by digit.
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    const int la = std::tolower(ca), lb = std::tolower(cb);
    if (la != lb) return la < lb;
    ++i;
    ++j;
  }
  // At least one name has run out here, so the one with less left comes first: "note" before "note
  // 2".
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // names that differ only in case keep one order
}

Result<std::vector<Entry>> list_folder(const std::string& root, std::string_view dir) {
  const std::string path = absolute(root, dir);
  DirHandle d(opendir(path.c_str()));
  if (!d) return fail("Could not read the folder " + path + ": " + std::strerror(errno));
  const IgnoreRules rules = IgnoreRules::around(root, dir);
  // The rules' own ignored() does not look at parents, so an entry such as build/a.o under the
  // rule "build/" is caught only through this flag.
  const bool all_ignored = inside_ignored(root, dir);
  std::vector<Entry> out;
  while (const dirent* e = readdir(d.get())) {
    if (dots(e->d_name)) continue;
    Entry entry;
    entry.name = e->d_name;
    entry.folder = is_folder(dirfd(d.get()), e, true);
    entry.hidden = entry.name.front() == '.';
    entry.ignored = all_ignored || rules.ignored(joined(dir, entry.name), entry.folder);
    out.push_back(std::move(entry));
  }
  std::sort(out.begin(), out.end(), [](const Entry& x, const Entry& y) {
    if (x.folder != y.folder) return x.folder;
    return natural_less(x.name, y.name);
  });
  return out;
}

FileList walk_files(const std::string& root, size_t limit) {
  FileList out;
  // Folders still to read, each with the rules that hold inside it.
  struct Pending {
    std::string dir;
    std::shared_ptr<const IgnoreRules> rules;
  };
  auto top = std::make_shared<IgnoreRules>();
  top->add_file_of(root, "");
  std::vector<Pending> pending{{"", top}};
  while (!pending.empty()) {
    // Moved into a local because push_back below may reallocate the vector while this folder is
    // still being read.
    Pending at = std::move(pending.back());
    pending.pop_back();
    DirHandle d(opendir(absolute(root, at.dir).c_str()));
    if (!d) continue;
    while (const dirent* e = readdir(d.get())) {
      if (dots(e->d_name)) continue;
      std::string rel = joined(at.dir, e->d_name);
      // Links are not followed here, so a link to a folder counts as a file and is listed by name.
      const bool folder = is_folder(dirfd(d.get()), e, false);
      // An ignored folder is never queued, so everything below it is left out and its own ignore
      // file is not read.
      if (at.rules->ignored(rel, folder)) continue;
      if (folder) {
        // A folder with an ignore file of its own gets its own copy of the rules.
        struct stat st {};
        const std::string ignore_file = absolute(root, rel) + "/.gitignore";
        if (stat(ignore_file.c_str(), &st) == 0) {
          // The copy keeps the added rules from reaching sibling folders, which may share the
          // parent's set.
          auto rules = std::make_shared<IgnoreRules>(*at.rules);
          rules->add_file_of(root, rel);
          pending.push_back({std::move(rel), std::move(rules)});
        } else {
          pending.push_back({std::move(rel), at.rules});
        }
        continue;
      }
      // Tested before adding, so truncated means that one more file was met: with a limit of 2 and
      // exactly 2 files it stays false.
      if (out.files.size() >= limit) {
        out.truncated = true;
        return out;
      }
      out.files.push_back(std::move(rel));
    }
  }
  return out;
}

}  // namespace tolvane::folders
