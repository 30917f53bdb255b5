// Find in folder on a large tree against ripgrep in the same run: the time
// to the first file found and to the whole search. The tree is
// TOLVANE_SEARCH_TREE, else /usr/share (tens of thousands of files, read
// only); ripgrep is asked to search what the editor does (hidden files, the
// tree's ignore files outside a repository too, binary files skipped).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folders/search.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string tree() {
  const char* env = std::getenv("TOLVANE_SEARCH_TREE");
  return env && *env ? env : "/usr/share";
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void search(benchmark::State& state, const char* pattern, bool match_case) {
  tolvane::folders::SearchQuery q;
  q.pattern = pattern;
  q.match_case = match_case;
  q.match_limit = 1u << 30;
  double first = 0;
  std::size_t files = 0, matches = 0, searched = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    bool seen = false;
    auto totals = tolvane::folders::search_folder(tree(), q, stop, [&](tolvane::folders::FileHits&&) {
      if (!seen) first = ms_since(start);
      seen = true;
    });
    if (totals) files = totals->files, matches = totals->matches, searched = totals->searched;
  }
  state.counters["first_ms"] = first;
  state.counters["files"] = static_cast<double>(files);
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["searched"] = static_cast<double>(searched);
}

void ripgrep(benchmark::State& state, const char* pattern, bool match_case) {
  if (std::system("command -v rg >/dev/null 2>&1") != 0) return state.SkipWithError("rg is not on the PATH");
  // The benchmark's own fixed text, never outside input: popen is fine here.
  const std::string cmd = std::string("rg --count --hidden --no-require-git --no-messages --fixed-strings ") +
                          (match_case ? "" : "--ignore-case ") + "-e '" + pattern + "' '" + tree() + "'";
  double first = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    FILE* out = popen(cmd.c_str(), "r");
    std::array<char, 4096> line{};
    files = 0;
    while (out && std::fgets(line.data(), line.size(), out))
      if (files++ == 0) first = ms_since(start);
    if (out) pclose(out);
  }
  state.counters["first_ms"] = first;
  state.counters["files"] = static_cast<double>(files);
}

void BM_FindInFolder(benchmark::State& s) { search(s, "General Public", true); }
void BM_RipgrepSameQuery(benchmark::State& s) { ripgrep(s, "General Public", true); }
void BM_FindInFolderIgnoringCase(benchmark::State& s) { search(s, "general public", false); }
void BM_RipgrepIgnoringCase(benchmark::State& s) { ripgrep(s, "general public", false); }
BENCHMARK(BM_FindInFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RipgrepSameQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FindInFolderIgnoringCase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RipgrepIgnoringCase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
