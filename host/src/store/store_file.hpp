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

  // The store facility's operations; each answers its JSON result or a
  // failure text. Every one but load needs a loaded store.
  //
  // Reads the file on first use; a damaged or missing file gives an empty store.
  Result<nlohmann::json> load(const std::string& name);
  // The value, or null when the key is absent.
  Result<nlohmann::json> get(const std::string& key);
  // Memory only; nothing is written until save.
  Result<nlohmann::json> set(const std::string& key, const nlohmann::json& value);
  Result<nlohmann::json> has(const std::string& key);
  // Whether the key was there.
  Result<nlohmann::json> remove(const std::string& key);
  // Both empty the store: it has no defaults.
  Result<nlohmann::json> clear();
  Result<nlohmann::json> reset();
  Result<nlohmann::json> keys();
  Result<nlohmann::json> values();
  // [key, value] pairs.
  Result<nlohmann::json> entries();
  Result<nlohmann::json> length();
  // Rereads the file; a damaged file fails and keeps the entries in memory.
  Result<nlohmann::json> reload();
  // Replaces the file atomically.
  Result<nlohmann::json> save();
  // Forgets the loaded store and its unsaved entries.
  Result<nlohmann::json> close();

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

  // The loaded store's entries; op names the operation in the failure.
  Result<nlohmann::json*> loaded(std::string_view op);
  enum class Listing { Keys, Values, Entries };
  Result<nlohmann::json> list(std::string_view op, Listing what);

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
