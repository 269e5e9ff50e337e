// Text showing in the filter alone, per character: documents of 100, 1 000
// and 10 000 pages of BT /F1 10 Tf ... Tj ... ET, read through the entry
// points by a minimal host that only counts characters (no trace). One font
// is a simple WinAnsi Type 1 font with its own Widths, the other a two-byte
// Identity-H Type 0 font with W widths. The time per character should be
// flat: nothing may depend on how many pages or characters came before.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_docs.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"

namespace {

using kord::bench::Deflate;
using kord::bench::Hex2;
using kord::bench::TextPages;

constexpr int kLines = 40;
constexpr const char* kLine = "The quick brown fox jumps over the lazy dog, again and again.";

struct Counter {
    long chars = 0;
    bool ended = false;
};

int32_t CountChar(uint32_t, VwUser u1, VwUser) {
    ++reinterpret_cast<Counter*>(u1)->chars;
    return 0;
}
int32_t NoteBreak(uint32_t kind, uint32_t, VwUser u1, VwUser) {
    if (kind == SO_BREAK_DOCUMENT) reinterpret_cast<Counter*>(u1)->ended = true;
    return 0;
}
int32_t Widths(const void*, uint32_t, uint32_t, VwUser, VwUser) {
    return 1;
}

// Through void (*)(void), which any routine may be cast to and from.
template <typename Fn>
SORtn AsRtn(Fn fn) {
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

struct Fixture {
    std::string pdf;
    long chars = 0;
};

Fixture Make(int pages, bool two_byte) {
    std::string content = "BT /F1 10 Tf 72 760 Td 12 TL\n";
    long chars = 0;
    for (int i = 0; i < kLines; ++i) {
        content += (two_byte ? Hex2(kLine) : "(" + std::string(kLine) + ")") + " Tj T*\n";
        chars += static_cast<long>(std::string(kLine).size());
    }
    content += "ET\n";
    kord::test::PdfWriter w = TextPages(pages, Deflate(content));
    if (two_byte) {
        w.Object(3,
                 "<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H "
                 "/DescendantFonts [4 0 R] >>");
        w.Object(4,
                 "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /CIDSystemInfo "
                 "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 "
                 "/W [32 [278 278 355 556] 65 90 667 97 122 556] >>");
    } else {
        std::string widths;
        for (int c = 32; c <= 126; ++c) widths += std::to_string(250 + (c * 7) % 500) + " ";
        w.Object(3,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Sans /Encoding /WinAnsiEncoding "
                 "/FirstChar 32 /LastChar 126 /Widths [" +
                     widths + "] >>");
    }
    return {w.Build(), chars * pages};
}

// Reads the document from open to close; the characters the host received.
long Read(const std::string& pdf, int pages, bool* ended) {
    Counter counter;
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(0, &slot, proc);
    VwSetSoRtn(SO_EMIT_CHAR, AsRtn(&CountChar), proc);
    VwSetSoRtn(SO_EMIT_BREAK, AsRtn(&NoteBreak), proc);
    VwSetSoRtn(SO_DECLARE_FONT_WIDTHS, AsRtn(&Widths), proc);
    VwSetUser(reinterpret_cast<VwUser>(&counter), 0, proc);
    VwIo* io = KordOpenMemory(pdf.data(), pdf.size());
    VwOpenRecord record{};
    if (VwStreamOpen(io, VW_TYPE_PDF, 0, &record, proc) == 0) {
        for (int page = 0; page < pages && !counter.ended; ++page) {
            VwStreamSection(io, proc);
            for (int reads = 0; reads < 1000 && !counter.ended; ++reads) {
                long before = counter.chars;
                VwStreamRead(io, proc);
                if (counter.chars == before) break;  // the section ended
            }
        }
    }
    VwStreamClose(io, proc);
    KordClose(io);
    VwFreeProc(proc);
    *ended = true;
    return counter.chars;
}

void BM_TextShow(benchmark::State& state) {
    int pages = static_cast<int>(state.range(0));
    Fixture f = Make(pages, state.range(1) != 0);
    long chars = 0;
    for (auto _ : state) {
        bool ended = false;
        chars = Read(f.pdf, pages, &ended);
        benchmark::DoNotOptimize(chars);
    }
    if (chars != f.chars) state.SkipWithError("characters missing");
    state.counters["chars"] = static_cast<double>(f.chars);
    state.counters["ns_per_char"] =
        benchmark::Counter(static_cast<double>(state.iterations() * f.chars) / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TextShow)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"pages", "two_byte"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
