#pragma once
// The file-system and path facilities of phone-sized pages: files opened there
// are copied into one documents folder inside the application data folder and
// edited as copies. Every path the page names must lie inside that folder
// once `..` and symbolic links are resolved; the one exception is the source
// of a copy or read, which may also be a file the user handed over (picked in
// the open dialog or passed to the program to open).
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::bridge {

class DocumentsFolder {
 public:
  // data_folder: the application data folder; the documents folder is its
  // `documents` subfolder.
  explicit DocumentsFolder(std::string data_folder);

  // The facility's operations (path.* and fs.*); paths are absolute.
  //
  // path.join: the pieces (texts) joined with "/".
  Result<nlohmann::json> join(const nlohmann::json& pieces) const;
  Result<nlohmann::json> mkdir(const std::string& path, bool recursive);
  // [{name, isFile, isDirectory, isSymlink}], sorted by name.
  Result<nlohmann::json> read_dir(const std::string& path);
  Result<nlohmann::json> exists(const std::string& path);
  // Never replaces an existing file.
  Result<nlohmann::json> copy_file(const std::string& from, const std::string& to);
  // An array of byte values.
  Result<nlohmann::json> read_file(const std::string& path);
  // data: an array of byte values; never replaces an existing file.
  Result<nlohmann::json> write_file(const std::string& path, const nlohmann::json& data);

  // Paths the user handed over may be read and copied from.
  void hand_over(const std::string& path);

  // The application data folder (path.appDataDir) and the documents folder
  // (path.documentDir).
  const std::string& data_folder() const { return data_folder_; }
  const std::string& folder() const { return folder_; }

 private:
  Result<std::string> inside(std::string_view op, const std::string& path) const;
  Result<std::string> readable(std::string_view op, const std::string& path) const;
  // A path inside the folder where no file exists yet.
  Result<std::string> new_file(std::string_view op, const std::string& path) const;

  std::string data_folder_;
  std::string folder_;
  std::set<std::string> handed_over_;
};

}  // namespace tolvane::bridge
