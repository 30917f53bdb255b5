// Reading a file in a legacy encoding: the guess weighs every usual
// encoding over a sample of the file, then reads the whole in the one
// chosen. Timed from a line to a large file, Windows-1252 and Shift_JIS.
#include <benchmark/benchmark.h>

#include <string>

#include "documents/document_text.hpp"
#include "documents/legacy_codec.hpp"

using namespace tolvane::documents;

namespace {

std::string text_of(Encoding e, std::size_t size) {
  const char* line = e == Encoding::ShiftJis ? "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n"
                                             : "“Café crème” – 3,50 € à emporter, très bon; naïve façade.\n";
  std::string text;
  while (text.size() < size) text += line;
  return *legacy::encode(text, e);
}

void BM_ReadLegacy(benchmark::State& state, Encoding e) {
  const std::string bytes = text_of(e, static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string> desktop{"en_US.UTF-8", "en_US", "en", "C"};
  for (auto _ : state) {
    auto d = decode_document(bytes, desktop);
    if (!d || d->encoding != e) state.SkipWithError("read in the wrong encoding");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(BM_ReadLegacy, windows1252, Encoding::Windows1252)
    ->Arg(60)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Arg(20 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLegacy, shift_jis, Encoding::ShiftJis)
    ->Arg(60)
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
