#pragma once
// The key-value store behind the page's preferences and snapshots: one JSON
// object in prefs.json inside the application data folder.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tolvane::store {

class StoreFile {
 public:
  // folder: the application data folder; the file inside it is named by the page.
  explicit StoreFile(std::string folder);

  // One operation of the store facility by name (load, get, set, has, delete,
  // clear, reset, keys, values, entries, length, reload, save, close) with its
  // JSON arguments; answers the operation's JSON result or a failure text.
  //
  //   load {name}        -> null; reads the file on first use, a damaged or
  //                         missing file gives an empty store
  //   get {key}          -> the value, or null when the key is absent
  //   set {key, value}   -> null (memory only; nothing is written until save)
  //   has {key}          -> boolean
  //   delete {key}       -> boolean: whether the key was there
  //   clear, reset       -> null; the store becomes empty
  //   keys, values       -> array
  //   entries            -> array of [key, value] pairs
  //   length             -> number of entries
  //   reload             -> null; rereads the file (a damaged file fails and
  //                         keeps the entries in memory)
  //   save               -> null; replaces the file atomically
  //   close              -> null; forgets the loaded store and its unsaved entries
  //
  // Every operation but load needs a loaded store.
  Result<nlohmann::json> call(std::string_view op, const nlohmann::json& args);

  // Path of the loaded store's file, if a store is loaded.
  std::optional<std::string> path() const;

  // The application data folder the store lives in.
  const std::string& folder() const { return folder_; }

 private:
  struct Loaded {
    std::string name;
    std::string path;
    nlohmann::json entries;  // always an object
  };

  Result<nlohmann::json> load(const nlohmann::json& args);
  Result<nlohmann::json> reload();
  Status save() const;

  std::string folder_;
  std::optional<Loaded> loaded_;
};

// Whether name may name a store: one plain file name inside the folder.
bool is_plain_file_name(std::string_view name);

// The file's bytes for a store holding entries (a JSON object): two-space
// pretty JSON, "{}" when empty, no final line feed, UTF-8 kept as is, numbers
// in their shortest exact form.
std::string store_text(const nlohmann::json& entries);

}  // namespace tolvane::store
