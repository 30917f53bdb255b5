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

inline constexpr const char* kBinary = "file contains NUL bytes, refusing to open it as text";
inline constexpr const char* kDump =
    "this is a PostgreSQL custom-format dump, not plain SQL. Export it with pg_dump --format=plain and open that file";
inline constexpr const char* kNotText = "file is not valid UTF-8 or UTF-16 text";
inline constexpr const char* kTooLarge = "document is over the 100 MB limit";

// "61 0A FF" -> the three bytes.
inline std::string hex(const char* spaced) {
  std::string out;
  std::istringstream in(spaced);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

inline std::string show(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes.substr(0, 64)) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return bytes.size() > 64 ? out + "..." : out;
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tolvane-documents-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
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
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

inline void put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tolvane::documents::test_support
