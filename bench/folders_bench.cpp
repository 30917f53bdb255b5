// The host's folder work on a generated tree of 100,000 files (1,000 folders
// of 100, an ignore file naming a tenth of them): the walk that quick open's
// file list comes from, and the listing of one folder of 100,000 entries.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <fstream>
#include <string>

#include "folders/listing.hpp"

namespace {

std::string make_tree() {
  g_autofree gchar* dir = g_dir_make_tmp("folders-bench-XXXXXX", nullptr);
  const std::string root = dir;
  std::ofstream(root + "/.gitignore") << "*.tmp\nbuild/\n";
  for (int d = 0; d < 1000; ++d) {
    const std::string sub = root + "/part" + std::to_string(d / 100) + "/mod" + std::to_string(d);
    g_mkdir_with_parents(sub.c_str(), 0755);
    for (int f = 0; f < 100; ++f) std::ofstream(sub + "/file" + std::to_string(f) + (f % 10 ? ".c" : ".tmp"));
  }
  const std::string flat = root + "/flat";
  g_mkdir_with_parents(flat.c_str(), 0755);
  for (int f = 0; f < 100000; ++f) std::ofstream(flat + "/entry" + std::to_string(f) + ".md");
  return root;
}

const std::string& tree() {
  static const std::string root = make_tree();
  return root;
}

void BM_WalkFiles(benchmark::State& state) {
  const std::string root = tree();
  size_t files = 0;
  for (auto _ : state) files = tolvane::folders::walk_files(root, 200000).files.size();
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_WalkFiles)->Unit(benchmark::kMillisecond);

void BM_ListFolderOf100k(benchmark::State& state) {
  const std::string root = tree();
  for (auto _ : state) benchmark::DoNotOptimize(tolvane::folders::list_folder(root, "flat"));
}
BENCHMARK(BM_ListFolderOf100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const std::string cmd = "rm -rf '" + tree() + "'";
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
