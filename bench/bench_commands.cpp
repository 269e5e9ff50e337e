// Commands per second through the whole read loop: a two-page document whose
// pages each carry one Flate-compressed content stream of path and text
// operators, read by the stand-in host from open to close. The rate should
// stay flat from 100 KB to 10 MB streams: the cost of a command must not
// depend on how far into its stream it stands.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "host/driver/driver.h"
#include "tests/support/pdf_writer.h"

namespace {

// One block of 16 commands: a filled path inside q/Q, a text object, a
// stroked rectangle.
constexpr const char* kBlock =
    "q 1 0 0 1 10 20 cm 0.5 g 10 10 m 100 10 l 100 100 l h f Q\n"
    "BT /F1 12 Tf 72 700 Td (Hello, world) Tj ET\n"
    "0 0 50 50 re S\n";
constexpr int kBlockCommands = 16;

struct Fixture {
    std::string pdf;
    long commands = 0;
};

Fixture Make(size_t stream_bytes) {
    std::string content;
    long commands = 0;
    while (content.size() < stream_bytes) {
        content += kBlock;
        commands += kBlockCommands;
    }
    uLongf size = compressBound(content.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(content.data()), content.size(), 6);
    packed.resize(size);

    return {kord::test::PdfWriter::SimpleDocument(2, packed, "", "/Filter /FlateDecode").Build(),
            2 * commands};
}

void BM_Commands(benchmark::State& state) {
    Fixture f = Make(static_cast<size_t>(state.range(0)));
    kord::DriveOptions options;
    for (auto _ : state) {
        kord::DriveResult r = kord::DriveBytes(f.pdf, options);
        if (!r.reached_end) state.SkipWithError("document not read to its end");
        benchmark::DoNotOptimize(r.lines.size());
    }
    state.SetItemsProcessed(state.iterations() * f.commands);
    state.counters["commands"] = static_cast<double>(f.commands);
    state.counters["sec_per_command"] = benchmark::Counter(
        static_cast<double>(state.iterations() * f.commands),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

BENCHMARK(BM_Commands)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
