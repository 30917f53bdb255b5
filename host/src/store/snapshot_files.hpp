#pragma once
// The unsaved text of the page's documents, one file per document in the
// folder "snapshots" of the application data folder, so that a snapshot
// costs a write of its own document only (never the preferences file).
//
// A snapshot file is lines of JSON: the first the document's facts, the
// second its whole text as one JSON string, every further one a change
// since then ({"changes": ..., "meta": ...}, the page's own change form).
// A whole snapshot is written to a temporary file and renamed over the old
// one; a change is appended with one write and cut off again if that write
// fails, so a killed process leaves whole lines only.
//
// Several running instances may share the data folder. Each names its files
// "<instance>-<document>.snap" and holds an advisory lock (flock) on
// "<instance>.lock" for as long as it runs; the system drops that lock when
// the process ends in any way, kill -9 included. Snapshots whose instance's
// lock can be taken (or whose lock file is missing) are left over from a run
// that is gone: whoever lists them takes that lock in turn, so two instances
// starting together never both offer the same snapshots, and only then may
// they be removed. An instance never touches the files of a live one.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/unique_fd.hpp"

namespace tolvane::store {

class SnapshotFiles {
 public:
  // folder: the application data folder.
  explicit SnapshotFiles(std::string folder);
  ~SnapshotFiles();
  SnapshotFiles(const SnapshotFiles&) = delete;
  SnapshotFiles& operator=(const SnapshotFiles&) = delete;

  // A whole snapshot of doc, in pieces of its text: the first piece
  // (continued false) comes with meta, the last (more false) puts the file
  // in place. A first piece drops any unfinished earlier one.
  Status write(std::string_view doc, const nlohmann::json& meta, std::string_view text, bool continued, bool more);
  // One change after the whole snapshot; fails when doc has none.
  Status append(std::string_view doc, const nlohmann::json& entry);
  // Removes doc's snapshot (and an unfinished one); no snapshot is no failure.
  Status remove(std::string_view doc);
  // The snapshots left over by instances that are gone:
  // [{key, meta, text, entries: [...]}], entries up to the first damaged line.
  Result<nlohmann::json> stale();
  // A new page life in this process (the page was loaded again after its web
  // process died): when the last life left snapshots, they are let go to be
  // offered like a gone run's, and this life writes under a new instance.
  void begin_life();
  // Removes a snapshot listed by stale (by its key); once an instance has
  // none left, its lock file goes too.
  Status discard(std::string_view key);

  const std::string& folder() const { return dir_; }
  const std::string& instance() const { return instance_; }

 private:
  Status ensure_own_lock();
  std::string path_of(std::string_view doc) const;
  void release_if_empty(const std::string& instance);

  std::string dir_;
  std::string instance_;
  std::optional<UniqueFd> lock_;
  // The unfinished whole snapshot: its document and temporary file.
  std::string writing_doc_;
  std::optional<UniqueFd> writing_;
  // Locks of gone instances taken by stale(), by instance.
  std::map<std::string, UniqueFd> claimed_;
};

// Whether doc may name a document in a snapshot's file name.
bool is_snapshot_doc_name(std::string_view doc);

}  // namespace tolvane::store
