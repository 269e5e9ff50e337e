// Opening a generated classic-xref document of N pages and reading every
// page's attributes; and reading whole documents through the entry points
// as a host does, with one flat Kids array of N pages or one page whose
// Contents array has N streams. The time per page and per content stream
// stays flat as N grows from 1 000 to 100 000.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_docs.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"
#include "tests/support/pdf_writer.h"

namespace {

// Pages grouped under intermediate Pages nodes of 50 kids, as producers do.
// Boxes are on each page and Rotate on its group, so a page's lookups stop
// one level up; attributes inherited from the root would make every lookup
// re-parse the root's Kids, whose length grows with the page count.
std::string Document(int pages) {
    return kord::bench::GroupedPages(
        pages, "BT (page) Tj ET", "/MediaBox [0 0 612 792] /CropBox [0 0 600 780]", " /Rotate 90");
}

void BM_OpenAndReadEveryPage(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string bytes = Document(pages);
    for (auto _ : state) {
        VwIo* file = KordOpenMemory(bytes.data(), bytes.size());
        PdfProc* proc = VwAllocProc();
        uint32_t slot = 0;
        VwLocalUp(1, &slot, proc);
        VwOpenRecord record{};
        if (VwStreamOpen(file, VW_TYPE_PDF, 0, &record, proc) != 0 ||
            proc->res.page_count != static_cast<uint32_t>(pages)) {
            state.SkipWithError("open failed");
            break;
        }
        for (int p = 0; p < pages; ++p) {
            proc->doc.f.section = static_cast<uint16_t>(p);
            benchmark::DoNotOptimize(GetPageInfo(static_cast<uint16_t>(p), proc));
        }
        VwStreamClose(file, proc);
        VwFreeProc(proc);
        KordClose(file);
    }
    state.counters["pages"] = pages;
    state.counters["per_page"] = benchmark::Counter(
        static_cast<double>(pages),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenAndReadEveryPage)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// One Pages node whose Kids array lists every page; the boxes and Rotate are
// inherited from it, as flat trees usually carry them.
std::string FlatDocument(int pages) {
    kord::test::PdfWriter w;
    std::string kids;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int p = 0; p < pages; ++p) {
        const int page = 3 + 2 * p;
        kids += std::to_string(page) + " 0 R ";
        w.Object(page,
                 "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) + " 0 R >>");
        w.Stream(page + 1, "", "0 0 m 10 10 l S");
    }
    w.Object(2, "<< /Type /Pages /Count " + std::to_string(pages) +
                    " /MediaBox [0 0 612 792] /Rotate 0 /Kids [" + kids + "] >>");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// One page whose Contents array holds every stream.
std::string ContentsArrayDocument(int streams) {
    kord::test::PdfWriter w;
    std::string contents;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    for (int s = 0; s < streams; ++s) {
        contents += std::to_string(4 + s) + " 0 R ";
        w.Stream(4 + s, "", "0 0 m 10 10 l S");
    }
    w.Object(
        3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [" + contents + "] >>");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

void BM_ReadFlatPageTree(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    // A host reads at most 65535 sections; the time is per section read.
    kord::bench::ReadWhole(state, FlatDocument(pages), pages < 65535 ? pages : 65535, "per_page");
}
BENCHMARK(BM_ReadFlatPageTree)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

void BM_ReadContentsArray(benchmark::State& state) {
    const int streams = static_cast<int>(state.range(0));
    kord::bench::ReadWhole(state, ContentsArrayDocument(streams), streams, "per_stream");
}
BENCHMARK(BM_ReadContentsArray)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
