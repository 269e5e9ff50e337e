// Path construction and painting through the whole read loop, with a host
// whose output routines only count the points they receive (so the cost is
// the filter's, not a recorder's).
// BM_PathPoints: one stroked polyline of N points; the cost per point should
// stay flat from 10 000 to 10 000 000 points.
// BM_FilledRectangles: a page of N small filled rectangles, each its own
// path; the time should grow linearly with N.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "tests/support/pdf_writer.h"

namespace {

struct Counts {
    uint64_t points = 0;
    uint64_t ends = 0;
};

int32_t EmitGraphicObject(uint32_t item, uint32_t size, const void*, VwUser u, VwUser) {
    auto* c = reinterpret_cast<Counts*>(u);
    if (item == 787) c->points += size / 8;
    if (item == 776) ++c->ends;
    return 0;
}

template <typename Fn>
SORtn AsSo(Fn fn) {
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

// Opens, reads every section and closes the document; the counts it received.
Counts Read(const std::string& pdf) {
    Counts counts;
    VwIo* file = KordOpenMemory(pdf.data(), pdf.size());
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(7, &slot, proc);
    VwSetSoRtn(SO_EMIT_GRAPHIC_OBJECT, AsSo(&EmitGraphicObject), proc);
    VwSetUser(reinterpret_cast<VwUser>(&counts), 0, proc);
    VwOpenRecord record{};
    if (VwStreamOpen(file, VW_TYPE_PDF, 0, &record, proc) == 0) {
        VwStreamSection(file, proc);
        VwStreamRead(file, proc);
    }
    VwStreamClose(file, proc);
    VwFreeProc(proc);
    KordClose(file);
    return counts;
}

std::string Document(const std::string& content) {
    uLongf size = compressBound(content.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(content.data()), content.size(), 6);
    packed.resize(size);
    return kord::test::PdfWriter::SimpleDocument(1, packed, "", "/Filter /FlateDecode").Build();
}

void Report(benchmark::State& state, uint64_t items, const char* per) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
    state.counters[per] =
        benchmark::Counter(static_cast<double>(state.iterations() * items),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PathPoints(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string content = "0 0 m\n";
    content.reserve(static_cast<size_t>(n) * 14);
    for (int64_t i = 1; i < n; ++i)
        content += std::to_string(i % 600) + " " + std::to_string(i % 700) + " l\n";
    content += "S\n";
    std::string pdf = Document(content);
    for (auto _ : state) {
        Counts c = Read(pdf);
        if (c.points != static_cast<uint64_t>(n)) state.SkipWithError("points lost");
    }
    Report(state, static_cast<uint64_t>(n), "sec_per_point");
}

void BM_FilledRectangles(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string content;
    for (int64_t i = 0; i < n; ++i)
        content += std::to_string(i % 600) + " " + std::to_string(i / 600 % 780) + " 2 2 re f\n";
    std::string pdf = Document(content);
    for (auto _ : state) {
        Counts c = Read(pdf);
        if (c.ends != static_cast<uint64_t>(n)) state.SkipWithError("rectangles lost");
    }
    Report(state, static_cast<uint64_t>(n), "sec_per_rectangle");
}

BENCHMARK(BM_PathPoints)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FilledRectangles)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
