// Reading one page whose Annots array holds N annotations, each showing a
// short appearance stream, through the entry points with annotations read.
// The time per annotation stays flat as N grows from 1 000 to 100 000.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_docs.h"
#include "core/common/vw_host.h"
#include "tests/support/pdf_writer.h"

namespace {

// Builds the document in memory. Its single page, font and appearance stream are fixed, and all
// annotations share the one form, object 6, so only the number of annotations changes the work.
std::string Document(int annotations) {
    kord::test::PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
             "/Resources << /Font << /F1 5 0 R >> >> /Annots 7 0 R >>");
    w.Stream(4, "", "BT /F1 12 Tf 72 700 Td (page) Tj ET");
    w.Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    w.Stream(6, "/Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F1 5 0 R >> >>",
             "BT /F1 8 Tf 1 1 Td (x) Tj ET");
    std::string refs;
    for (int i = 0; i < annotations; ++i) {
        // Lays out 50 columns and 60 rows, 12 points apart, so the 10-point boxes stay inside the
        // page. Number 57 lands at x 84, y 12; from number 3000 on the places repeat.
        const int x = (i % 50) * 12, y = (i / 50) % 60 * 12;
        // Numbers start at 10, clear of the fixed objects 1 to 7.
        w.Object(10 + i, "<< /Type /Annot /Subtype /FreeText /Rect [" + std::to_string(x) + " " +
                             std::to_string(y) + " " + std::to_string(x + 10) + " " +
                             std::to_string(y + 10) + "] /AP << /N 6 0 R >> >>");
        refs += std::to_string(10 + i) + " 0 R ";
    }
    w.Object(7, "[" + refs + "]");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

void BM_ReadAnnotations(benchmark::State& state) {
    const int annotations = static_cast<int>(state.range(0));
    // The annotation count is passed along as the divisor for the time per annotation.
    kord::bench::ReadWhole(state, Document(annotations), annotations, "per_annotation",
                           VW_OPEN_EXT_ANNOTATIONS);
}
// Runs with 1000, 10000 and 100000 annotations.
BENCHMARK(BM_ReadAnnotations)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
