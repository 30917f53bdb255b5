// read_document and write_document against the plain system calls on the
// same bytes. Each benchmark times both in the same iterations and reports
// `ratio`: the document path's throughput as a share of the plain one (1.0 =
// as fast as a bare read() or write()+fsync()).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "documents/document_file.hpp"

namespace fs = std::filesystem;
using namespace tolvane::documents;

namespace {

// Ascii and Multilingual go to disk as the UTF-8 text itself; Utf16Le takes the multilingual lines
// and converts them. The value is part of the fixture's cache key, and its name from kind_name is
// part of file names and figure names, so two kinds must not share a name.
enum class Kind { Ascii, Multilingual, Utf16Le };

// The file a save writes for this text in UTF-16 LE.
std::string utf16le_file(std::string_view text) {
  std::string out;
  write_encoded(text, Encoding::Utf16Le, Eol::Lf, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Ascii: return "utf8-ascii";
    case Kind::Multilingual: return "utf8-multilingual";
    case Kind::Utf16Le: return "utf16le-multilingual";
  }
  return "?";
}

// Created on the first call and kept for the whole run. mkdtemp writes the real name over the X's,
// so the template has to be a writable array. main calls this again to delete the directory, which
// also works when no benchmark asked for a fixture: it is then made and removed at once.
const std::string& bench_dir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/tolvane-documents-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    return std::string(tmpl);
  }();
  return dir;
}

// Text of about `size` bytes in its UTF-8 form, made of source-like lines.
std::string make_text(Kind kind, std::size_t size) {
  static const char* ascii_lines[] = {
      "    for (std::size_t i = 0; i < items.size(); ++i) total += items[i].weight;\n",
      "// Keep the cache warm: the second pass reads what the first one wrote.\n",
      "fn main() { println!(\"{}\", compute(42, &config)); }\n",
      "| name | value | note |\n",
      "\n",
  };
  static const char* world_lines[] = {
      "Grüße aus München: Äpfel, Öl und Übermut für 12,50 €.\n",
      "Привет, мир! Съешь же ещё этих мягких французских булок.\n",
      "東京都の天気は晴れ、最高気温は二十八度の予報です。\n",
      "Γειά σου κόσμε — ξεσκεπάζω την ψυχοφθόρα βδελυγμία.\n",
      "let café = \"naïve résumé\"; // 😀 🚀 ✨\n",
      "한국어 문장도 섞어서 넣어 봅니다.\n",
      "plain ascii line to keep the mix realistic\n",
  };
  std::string out;
  out.reserve(size + 128);
  std::size_t i = 0;
  // Only whole lines are added, so no UTF-8 character is cut. The text passes `size` by less than
  // one line, and the longest is just over 100 bytes, so the 128 spare bytes reserved above rule
  // out a reallocation.
  while (out.size() < size) {
    if (kind == Kind::Ascii) out += ascii_lines[i % std::size(ascii_lines)];
    else out += world_lines[i % std::size(world_lines)];
    ++i;
  }
  return out;
}

struct Fixture {
  std::string text;   // what the page holds
  std::string bytes;  // the file's bytes
  std::string path;
};

// Builds the text and writes its file once per kind and size; the read and write benchmarks then
// share them. The cache lives until the program ends and drops no entry, so the returned reference
// stays valid.
const Fixture& fixture(Kind kind, std::size_t size) {
  static std::map<std::pair<int, std::size_t>, std::unique_ptr<Fixture>> cache;
  auto& slot = cache[{static_cast<int>(kind), size}];
  if (!slot) {
    slot = std::make_unique<Fixture>();
    slot->text = make_text(kind, size);
    slot->bytes = kind == Kind::Utf16Le ? utf16le_file(slot->text) : slot->text;
    // Shrinks the text by the growth just measured. With size 1,000,000 and 1,250,000 bytes of
    // UTF-16, the new text is 1,000,000 * 1,000,000 / 1,250,000 - 256 = 799,744 bytes, which gives
    // about 1,000,000 bytes again. The 256 leaves room for the last line's overshoot. The product
    // needs a 64-bit size_t: for 99 MB it is about 1.08e16.
    if (kind == Kind::Utf16Le && slot->bytes.size() > size) {
      // UTF-16 of this mix is larger than its UTF-8 form: size the file, not the text.
      slot->text = make_text(kind, size * size / slot->bytes.size() - 256);
      slot->bytes = utf16le_file(slot->text);
    }
    slot->path = bench_dir() + "/" + kind_name(kind) + "-" + std::to_string(size);
    if (!replace_file(slot->path, slot->bytes)) std::abort();
  }
  return *slot;
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The baseline for reads: open, fstat, one allocation, the reads and the close all fall within the
// measured time. new char[] leaves the buffer unfilled, so no time goes on zeroing it.
std::size_t plain_read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(st.st_size)]);
  std::size_t total = 0;
  // One read() may give less than asked for, so the loop goes on from `total`. An end of file or
  // an error stops it, and the count returned is then short.
  while (total < static_cast<std::size_t>(st.st_size)) {
    const ssize_t n = ::read(fd, buf.get() + total, static_cast<std::size_t>(st.st_size) - total);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buf.get());
  return total;
}

// The baseline for writes: it empties the file in place, writes ready-made bytes and waits for
// fsync, so the time covers handing the data to the storage device and not just to the page cache.
void plain_write(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
}

// Seconds are averages for one iteration, already divided by the count in report; bytes is the
// size of the file, not of the text.
struct Figure {
  double doc_s = 0, plain_s = 0;
  std::size_t bytes = 0;
};
// Sorted by name, which sets the order of the closing table. The library may call a benchmark
// several times with growing iteration counts; each call overwrites the entry, so the last one
// stands.
std::map<std::string, Figure>& figures() {
  static std::map<std::string, Figure> all;
  return all;
}

// Takes total seconds over all iterations. For 1,048,576 bytes, 10 iterations, doc_s 0.02 and
// plain_s 0.01, doc_MBps is about 524 and the ratio 0.5. Throughput is the inverse of time, hence
// plain over doc. Here a MB is 10^6 bytes, while the MB in the figure names is 2^20.
void report(benchmark::State& state, const std::string& name, double doc_s, double plain_s, std::size_t bytes) {
  const double n = static_cast<double>(state.iterations());
  state.counters["doc_MBps"] = static_cast<double>(bytes) * n / doc_s / 1e6;
  state.counters["plain_MBps"] = static_cast<double>(bytes) * n / plain_s / 1e6;
  state.counters["ratio"] = plain_s / doc_s;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  figures()[name] = Figure{doc_s / n, plain_s / n, bytes};
}

// Both reads happen in each iteration, so a slow spell of the machine tends to touch both. Only
// read_document's time goes to the library, through SetIterationTime; the plain time shows up in
// the counters and the closing table.
void BM_Read(benchmark::State& state, Kind kind) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const Fixture& f = fixture(kind, size);
  double doc_s = 0, plain_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(plain_read(f.path));
    plain_s += seconds_since(t0);

    t0 = Clock::now();
    auto r = read_document(f.path);
    const double d = seconds_since(t0);
    doc_s += d;
    // Checked after `d` is taken, so it costs neither side time. The size is compared with the
    // text's and not the file's, because for Utf16Le the two differ.
    if (!r) state.SkipWithError(r.error().c_str());
    else if (r->content.size() != f.text.size()) state.SkipWithError("read_document answered the wrong text");
    state.SetIterationTime(d);
  }
  report(state, std::string("read ") + kind_name(kind) + " " + std::to_string((size + 1024) >> 20) + " MB", doc_s,
         plain_s, f.bytes.size());
}

void BM_Write(benchmark::State& state, Kind kind) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const Fixture& f = fixture(kind, size);
  // Two targets apart from f.path, so writing never changes the file the read benchmarks use. From
  // the second iteration on, both already exist.
  const std::string doc_path = f.path + ".written", plain_path = f.path + ".plain";
  const char* enc = kind == Kind::Utf16Le ? "utf-16le" : "utf-8";
  double doc_s = 0, plain_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The plain side gets the finished bytes, while write_document gets the text, so for Utf16Le
    // the ratio includes the cost of the conversion.
    plain_write(plain_path, f.bytes);
    plain_s += seconds_since(t0);

    t0 = Clock::now();
    auto w = write_document(doc_path, f.text, enc, "lf");
    const double d = seconds_since(t0);
    doc_s += d;
    if (!w) state.SkipWithError(w.error().c_str());
    state.SetIterationTime(d);
  }
  report(state, std::string("write ") + kind_name(kind) + " " + std::to_string((size + 1024) >> 20) + " MB", doc_s,
         plain_s, f.bytes.size());
}

constexpr std::int64_t kOneMb = 1 << 20, kHundredMb = 100 << 20;

// UseManualTime is what makes the library use the times set by the benchmarks; without it the
// plain path would count as well. Small reads repeat until 0.5 s is reached, the rest have fixed
// counts: two iterations of a big write already put about 400 MB on disk, counting both paths.
void register_all() {
  for (Kind kind : {Kind::Ascii, Kind::Multilingual, Kind::Utf16Le}) {
    const std::int64_t big = kHundredMb - kOneMb;  // just under the size limit
    benchmark::RegisterBenchmark((std::string("read/") + kind_name(kind)).c_str(), BM_Read, kind)
        ->Arg(kOneMb)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark((std::string("read/") + kind_name(kind)).c_str(), BM_Read, kind)
        ->Arg(big)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark((std::string("write/") + kind_name(kind)).c_str(), BM_Write, kind)
        ->Arg(kOneMb)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark((std::string("write/") + kind_name(kind)).c_str(), BM_Write, kind)
        ->Arg(big)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
}

}  // namespace

// Registration has to come before the run. Initialize takes out the flags it knows, so whatever is
// left is an unknown argument and ends the program before any fixture exists.
int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%-36s %10s %10s %7s\n", "figure", "doc ms", "plain ms", "ratio");
  for (const auto& [name, f] : figures())
    std::printf("%-36s %10.2f %10.2f %7.2f\n", name.c_str(), f.doc_s * 1e3, f.plain_s * 1e3, f.plain_s / f.doc_s);
  std::error_code ec;
  // The error_code form does not throw for file system errors, so a failed clean-up leaves the
  // exit code at 0.
  fs::remove_all(bench_dir(), ec);
  return 0;
}
