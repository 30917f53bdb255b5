// Helpers shared by the tests of the documents library: the failure texts
// the tests expect, bytes written as hex, and real files in a temporary
// folder.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace tolvane::documents::test_support {

// The expected messages are spelled out here, so a change of wording in the library shows up as a
// failing comparison.
inline constexpr const char* kBinary = "file contains NUL bytes, refusing to open it as text";
inline constexpr const char* kDump =
    "this is a PostgreSQL custom-format dump, not plain SQL. Export it with pg_dump --format=plain and open that file";
inline constexpr const char* kNotText = "file is not valid UTF-8 or UTF-16 text";
inline constexpr const char* kTooLarge = "document is over the 100 MB limit";

// "61 0A FF" -> the three bytes.
inline std::string hex(const char* spaced) {
  // Tokens are split at whitespace and parsed in base 16; stoi throws on one that doesn't start as
  // a number.
  std::string out;
  std::istringstream in(spaced);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

// Makes bytes readable in failure messages, cut after the first 64.
inline std::string show(std::string_view bytes) {
  std::string out;
  // Two digits, a space and the terminator fill the four bytes exactly. That relies on c being
  // unsigned: a negative char would print as more than two digits.
  char buf[4];
  for (unsigned char c : bytes.substr(0, 64)) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return bytes.size() > 64 ? out + "..." : out;
}

// Code points -> UTF-8, and -> UTF-16 after its byte-order mark: the
// tests' own encoders, apart from the program's.
inline std::string utf8_of(const std::u32string& cps) {
  std::string out;
  for (char32_t c : cps) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC gives E2 82 AC: the top four bits, then two groups of six. Surrogates aren't
      // refused and come out as three bytes here too.
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string utf16_of(const std::u32string& cps, bool big_endian) {
  // Neither mark contains a zero byte, so building the string from a plain literal keeps both
  // bytes.
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  for (char32_t c : cps) {
    if (c < 0x10000) {
      unit(c);
    } else {
      // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
      // 0x200, give DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// Valid UTF-8 -> code points.
inline std::u32string u32_of(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone decides how many bytes follow, and the loop below reads them without
    // checking the length, so a cut sequence must not be passed in.
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

class TempDir {
 public:
  // base: a folder elsewhere than /tmp, such as a memory file system where a
  // flush costs nothing.
  explicit TempDir(const std::string& base = "/tmp") {
    std::string tmpl = base + "/tolvane-documents-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken permissions away, and a folder can't be listed or emptied without
    // them, so the owner's are restored before the removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // A folder is yielded before the iterator descends into it, so its permissions are back in
    // time. Symlinks are left out because permissions() follows them and would change a target
    // that may lie outside this folder.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string& path() const { return path_; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

// Returns void because ASSERT_TRUE needs it; a failure leaves only this function, and the calling
// test runs on.
inline void put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tolvane::documents::test_support
