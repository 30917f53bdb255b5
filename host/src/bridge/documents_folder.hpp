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

  // Runs one operation (the name without its `fs.` or `path.` prefix is not
  // enough: `path.join` and `fs.exists` differ only in the prefix).
  //
  //   path.appDataDir {}               -> the application data folder
  //   path.documentDir {}              -> the documents folder
  //   path.join {paths: [string...]}   -> the pieces joined with "/"
  //   fs.mkdir {path, recursive?}      -> null
  //   fs.readDir {path}                -> [{name, isFile, isDirectory, isSymlink}]
  //   fs.exists {path}                 -> boolean
  //   fs.copyFile {fromPath, toPath}   -> null; never replaces an existing file
  //   fs.readFile {path}               -> array of byte values
  //   fs.writeFile {path, data}        -> null; data: array of byte values
  Result<nlohmann::json> call(std::string_view op, const nlohmann::json& args);

  // Whether op is one of the operations above.
  static bool handles(std::string_view op);

  // Paths the user handed over may be read and copied from.
  void hand_over(const std::string& path);

  const std::string& folder() const { return folder_; }

 private:
  Result<std::string> inside(std::string_view op, const std::string& path) const;
  Result<std::string> readable(std::string_view op, const std::string& path) const;

  std::string data_folder_;
  std::string folder_;
  std::set<std::string> handed_over_;
};

}  // namespace tolvane::bridge
