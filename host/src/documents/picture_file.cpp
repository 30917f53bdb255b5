#include "documents/picture_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/unique_fd.hpp"
#include "documents/file_io.hpp"

namespace tolvane::documents {
namespace {

// Pictures are bounded like documents: a larger one is surely not meant.
constexpr std::uint64_t kPictureLimit = 100ULL * 1024 * 1024;
constexpr int kTries = 1000;

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_io::io_failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Done{};
}

Status make_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return file_io::io_failure(errno);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return file_io::io_failure(errno);
  if (!S_ISDIR(st.st_mode)) return file_io::io_failure(ENOTDIR);
  return Done{};
}

// The folder and those missing on the way to it (a setting such as
// img/shots); the first one that is already there must be a folder.
Status ensure_folder(const std::string& folder) {
  for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (auto made = make_folder(part); !made) return made;
  }
  return make_folder(folder);
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > file_io::kNameMax || name.front() == '.') return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string numbered_name(std::string_view name, int n) {
  if (n <= 1) return std::string(name);
  const auto dot = name.rfind('.');
  const auto stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  const auto ext = stem.size() == name.size() ? std::string_view{} : name.substr(stem.size());
  return std::string(stem) + "-" + std::to_string(n) + std::string(ext);
}

Result<std::string> save_new_picture(const std::string& folder, const std::string& name, std::string_view bytes) {
  if (!is_plain_file_name(name)) return fail(std::string(kNotPlainName));
  if (auto made = ensure_folder(folder); !made) return fail(made.error());
  const std::string temp = file_io::temp_path({folder, name}, std::to_string(::getpid()));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) return fail(file_io::io_failure(errno).text);
  auto written = write_all(fd.get(), bytes);
  if (written && ::fsync(fd.get()) != 0) written = file_io::io_failure(errno);
  if (const int err = fd.close(); written && err != 0) written = file_io::io_failure(err);
  if (!written) {
    ::unlink(temp.c_str());
    return fail(written.error());
  }
  for (int n = 1; n <= kTries; ++n) {
    std::string candidate = numbered_name(name, n);
    if (candidate.size() > file_io::kNameMax) break;
    // link() never replaces: a name taken meanwhile by anyone fails here.
    if (::link(temp.c_str(), (folder + "/" + candidate).c_str()) == 0) {
      ::unlink(temp.c_str());
      return candidate;
    }
    if (errno != EEXIST) {
      const int err = errno;
      ::unlink(temp.c_str());
      return file_io::io_failure(err);
    }
  }
  ::unlink(temp.c_str());
  return fail(std::string(kNoFreeName));
}

Result<std::string> copy_new_picture(const std::string& folder, const std::string& name, const std::string& source) {
  // A FIFO or a device named like a picture is refused before it is opened
  // (opening one could block the worker or act on the device); O_NONBLOCK
  // and the second look cover one swapped in between.
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return file_io::io_failure(errno);
  if (!S_ISREG(st.st_mode)) return file_io::io_failure(file_io::kNotRegular);
  UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return file_io::io_failure(errno);
  if (::fstat(fd.get(), &st) != 0) return file_io::io_failure(errno);
  if (!S_ISREG(st.st_mode)) return file_io::io_failure(file_io::kNotRegular);
  std::string bytes;
  auto read = file_io::read_chunks(fd.get(), kPictureLimit, [&](std::string_view piece) { bytes.append(piece); });
  if (!read) return fail(read.error());
  return save_new_picture(folder, name, bytes);
}

}  // namespace tolvane::documents
