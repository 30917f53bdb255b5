/*
 * Creates, renames and trashes entries on disk, turning errno or a GError into one sentence that
 * names the action, the path and the reason. Creation uses plain system calls, while renaming and
 * trashing go through GIO.
 */
#include "folders/entry_ops.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvane::folders {
namespace {

Status failed(const std::string& what, const std::string& path, const std::string& why) {
  return fail("Could not " + what + " " + path + ": " + why);
}

// Takes ownership of error and frees it, so the message is copied out first.
Status from_gerror(const std::string& what, const std::string& path, GError* error) {
  std::string why = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return failed(what, path, why);
}

}  // namespace

Status create_file(const std::string& path) {
  // O_EXCL makes the existence check and the creation one step: if the name is taken, even by a
  // dangling link, open fails and nothing is truncated.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed("create", path, std::strerror(errno));
  close(fd);
  return Done{};
}

Status create_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) return failed("create", path, std::strerror(errno));
  return Done{};
}

Status rename_entry(const std::string& from, const std::string& to) {
  g_autoptr(GFile) source = g_file_new_for_path(from.c_str());
  g_autoptr(GFile) target = g_file_new_for_path(to.c_str());
  GError* error = nullptr;
  // Without G_FILE_COPY_OVERWRITE an existing target is refused.
  if (!g_file_move(source, target, G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr, &error))
    return from_gerror("rename", from, error);
  return Done{};
}

Status trash_entry(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  if (!g_file_trash(file, nullptr, &error)) return from_gerror("move to the trash", path, error);
  return Done{};
}

// A missing path or a dangling link gives false, so false does not prove that a file is there.
bool is_folder_path(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tolvane::folders
