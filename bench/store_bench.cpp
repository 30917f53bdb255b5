// The preferences store's save with a full set of snapshots in it (eight of
// 1 MiB): when the file is still the one this instance wrote (no reread),
// when another instance replaced it meanwhile (reread, merge, write), and the
// start on a damaged file of 200 MB (judged by its size, salvaged within a
// bound, moved aside).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/store_file.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tolvane::store::StoreFile;

fs::path scratch() {
  char tmpl[] = "/tmp/tolvane-store-bench-XXXXXX";
  return mkdtemp(tmpl);
}

json snapshot(int i) {
  return {{"id", "doc-" + std::to_string(i)},
          {"name", "notes.md"},
          {"path", nullptr},
          {"text", std::string(1 << 20, static_cast<char>('a' + i))}};
}

StoreFile full_store(const fs::path& dir) {
  StoreFile store(dir.string());
  (void)store.load("prefs.json");
  for (int i = 0; i < 8; ++i) (void)store.set("snap:" + std::to_string(i), snapshot(i));
  (void)store.save();
  return store;
}

void BM_SaveUnchangedFile(benchmark::State& state) {
  const fs::path dir = scratch();
  StoreFile store = full_store(dir);
  int n = 0;
  for (auto _ : state) {
    (void)store.set("prefs", {{"fontSize", ++n % 10 + 11}});
    if (!store.save().ok()) state.SkipWithError("save failed");
  }
  fs::remove_all(dir);
}

void BM_SaveAfterAnotherInstance(benchmark::State& state) {
  const fs::path dir = scratch();
  StoreFile mine = full_store(dir);
  StoreFile theirs(dir.string());
  (void)theirs.load("prefs.json");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)theirs.set("session", {{"active", ++n}});
    (void)theirs.save();
    state.ResumeTiming();
    (void)mine.set("prefs", {{"fontSize", n % 10 + 11}});
    if (!mine.save().ok()) state.SkipWithError("save failed");
  }
  fs::remove_all(dir);
}

void BM_LoadHugeDamagedFile(benchmark::State& state) {
  const fs::path dir = scratch();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    { std::ofstream(file) << "{\n  \"prefs\": {\n    \"theme\": \"ink\"\n  },\n  \"x\": "; }
    fs::resize_file(file, 200u << 20);
    StoreFile store(dir.string());
    state.ResumeTiming();
    auto r = store.load("prefs.json");
    if (!r.ok() || !r->contains("damaged")) state.SkipWithError("not judged damaged");
  }
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_SaveUnchangedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterAnotherInstance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHugeDamagedFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
