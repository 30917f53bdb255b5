/*
 * Runs folder searches on a background worker and reports to the page through the main loop.
 * start_folder_search files a stop flag under the id, the worker gathers hits into JSON batches
 * and posts them as events, and the completion step removes the flag and replies with the totals
 * or the error. stop_folder_search only raises the flag and forgets the id; the reply still comes
 * from the completion step.
 */
#include "bridge/folder_search.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "folders/background.hpp"

namespace tolvane::bridge {
namespace {

using Clock = std::chrono::steady_clock;
// A batch goes at least this often while files are found, so results show
// as they come without an event per file.
constexpr auto kBatchEvery = std::chrono::milliseconds(60);
constexpr std::size_t kBatchFiles = 200;

// There is no lock, so the map may be touched on the main loop only; the worker holds just its own
// flag.
std::map<std::string, std::shared_ptr<std::atomic<bool>>>& running() {
  static std::map<std::string, std::shared_ptr<std::atomic<bool>>> runs;
  return runs;
}

Json file_json(const folders::FileHits& f) {
  Json lines = Json::array();
  for (const auto& l : f.lines) {
    Json ranges = Json::array();
    for (const auto& [s, e] : l.ranges) ranges.push_back(Json::array({s, e}));
    lines.push_back(Json{{"line", l.line},
                         {"column", l.column},
                         {"text", l.text},
                         {"before", l.before},
                         {"after", l.after},
                         {"ranges", std::move(ranges)}});
  }
  return Json{{"path", f.path}, {"encoding", f.encoding}, {"matches", f.matches}, {"lines", std::move(lines)}};
}

Json totals_json(const folders::SearchTotals& t) {
  return Json{{"searched", t.searched}, {"files", t.files},        {"matches", t.matches},
              {"binary", t.binary},     {"tooLarge", t.too_large}, {"unreadable", t.unreadable},
              {"tooSlow", t.too_slow},  {"stopped", t.stopped},    {"limited", t.limited}};
}

}  // namespace

void stop_folder_search(const std::string& id) {
  const auto it = running().find(id);
  if (it == running().end()) return;
  it->second->store(true);
  // Erasing the entry leaves the flag alive, since the search's closures share it.
  running().erase(it);
}

void start_folder_search(Host& host, const std::string& id, const std::string& root, folders::SearchQuery query,
                         Reply reply) {
  stop_folder_search(id);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  running()[id] = stop;
  auto result = std::make_shared<Result<folders::SearchTotals>>(folders::SearchTotals{});
  Host* to = &host;
  auto send = [to, id](std::shared_ptr<Json> files) {
    folders::on_main_loop([to, id, files] { to->send_event("ne:folder-search", Json{{"id", id}, {"files", *files}}); });
  };
  folders::run_in_background(
      [result, stop, send, root, query = std::move(query)] {
        auto batch = std::make_shared<Json>(Json::array());
        auto last = Clock::now();
        bool first = true;
        *result = folders::search_folder(root, query, *stop, [&](folders::FileHits&& hits) {
          batch->push_back(file_json(hits));
          const auto now = Clock::now();
          // The first file goes out at once; later ones wait for 60 ms or 200 files. The clock is
          // only read when a file arrives, so a slow stretch holds a batch back until the next hit
          // or the end.
          if (first || now - last >= kBatchEvery || batch->size() >= kBatchFiles) {
            // Swaps in a new array, because the main loop may still be reading the one just sent.
            send(std::exchange(batch, std::make_shared<Json>(Json::array())));
            last = now;
            first = false;
          }
        });
        if (!batch->empty()) send(batch);
      },
      [result, stop, id, reply = std::move(reply)] {
        const auto it = running().find(id);
        // A newer search may have taken the id; comparing flags keeps this one from erasing the
        // newer entry, which could then no longer be stopped.
        if (it != running().end() && it->second == stop) running().erase(it);
        if (!*result) return reply(fail(result->error()));
        reply(Json(totals_json(**result)));
      });
}

}  // namespace tolvane::bridge
