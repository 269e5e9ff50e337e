// Opening a generated classic-xref document of N pages and reading every
// page's attributes. The page tree is flattened once at open and each page
// lookup is one resolution, so the time per page stays flat from 200 to 2000
// pages.
#include <benchmark/benchmark.h>

#include <string>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "tests/support/pdf_writer.h"

namespace {

// Pages grouped under intermediate Pages nodes of 50 kids, as producers do.
// Boxes are on each page and Rotate on its group, so a page's lookups stop
// one level up; attributes inherited from the root would make every lookup
// re-parse the root's Kids, whose length grows with the page count.
std::string Document(int pages) {
    kord::test::PdfWriter w;
    const int groups = (pages + 49) / 50;
    std::string root_kids;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int g = 0; g < groups; ++g) {
        const int node = 3 + g;
        root_kids += std::to_string(node) + " 0 R ";
        std::string kids;
        int in_group = 0;
        for (int p = g * 50; p < pages && p < (g + 1) * 50; ++p, ++in_group) {
            const int page = 1000 + 2 * p;
            kids += std::to_string(page) + " 0 R ";
            w.Object(page, "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents " +
                               std::to_string(page + 1) +
                               " 0 R /MediaBox [0 0 612 792] /CropBox [0 0 600 780] >>");
            w.Stream(page + 1, "", "BT (page) Tj ET");
        }
        w.Object(node, "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(in_group) +
                           " /Rotate 90 /Kids [" + kids + "] >>");
    }
    w.Object(2,
             "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + root_kids + "] >>");
    w.Trailer("/Root 1 0 R");
    return w.Build();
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

}  // namespace

BENCHMARK_MAIN();
