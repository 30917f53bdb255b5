#pragma once
// The key-value store behind the page's preferences and snapshots: one JSON
// object in prefs.json inside the application data folder.
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "store/store_disk.hpp"

namespace tolvane::store {

class StoreFile {
 public:
  // folder: the application data folder; the file inside it is named by the page.
  explicit StoreFile(std::string folder);

  // The store facility's operations; each answers its JSON result or a
  // failure text. Every one but load needs a loaded store.
  //
  // Reads the file on first use; a missing file gives an empty store. A
  // file that cannot be read or parsed, or is not a regular file, is moved
  // aside as NAME.damaged-TIME, never deleted, and what can still be read out
  // of it is the store's content (written to a fresh file at once). Answers
  // null, or {damaged: {path, movedTo (null when it could not be moved),
  // reason, salvaged: [key...] (those not null), notMoved?}} when that
  // happened.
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
  // Under a lock beside the file, rereads it and replaces it atomically with
  // this instance's set and removed keys applied to it, so that instances
  // sharing the folder never erase each other's keys. A file it cannot read
  // is never replaced: a damaged one is moved aside first (answered as load
  // answers it), one that cannot be moved makes the save fail.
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
    // Keys set or removed since the last write: this instance's changes.
    std::set<std::string> touched;
    // The file's object as just read under the lock, for write_merged.
    nlohmann::json disk = nlohmann::json::object();
    // Why saves may not touch the file, while that holds.
    std::optional<std::string> blocked;
    // The file as this instance last read or wrote it: while it is still the
    // one there, it holds entries less the touched keys, and is not reread.
    std::optional<FileId> synced;
  };
  struct Damage {
    std::string path;
    std::optional<std::string> moved_to;
    std::string reason;
    std::optional<std::string> not_moved;
    nlohmann::json entries;  // salvaged
  };

  // Salvages a damaged file's content and moves the file aside.
  Damage set_aside(const DiskContent& content);
  static nlohmann::json damage_json(const Damage& d);
  // disk with the touched keys applied, written atomically; then in memory.
  Status write_merged();
  // The file replaced by entries; synced follows.
  Status write_entries(const nlohmann::json& entries);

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
