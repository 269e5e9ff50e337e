// The whole text path, from content-stream operators to UTF-8 text, per
// character: documents of 100, 1 000 and 10 000 pages of text lines read by
// the text host (pdfimport text). The time per character should not grow
// with the document: nothing in the path may depend on how many pages or
// characters came before. Two fonts: a simple WinAnsi font, and a two-byte
// Identity-H font whose codes go through a ToUnicode CMap.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_docs.h"
#include "host/io/host_io.h"
#include "host/text/text_sink.h"

namespace {

using kord::bench::Deflate;
using kord::bench::Hex2;
using kord::bench::TextPages;

constexpr int kLines = 40;
constexpr const char* kWords = "The quick brown fox jumps over the lazy dog, again and again. ";

struct Fixture {
    std::string pdf;
    long chars = 0;
};

Fixture Make(int pages, bool two_byte) {
    std::string line = kWords;
    std::string content = "BT /F1 10 Tf 72 760 Td 12 TL\n";
    long chars = 0;
    for (int i = 0; i < kLines; ++i) {
        // Words with kerning in a TJ array, as producers write them.
        std::string a = line.substr(0, 30), b = line.substr(30);
        if (two_byte)
            content += "[" + Hex2(a) + " -20 " + Hex2(b) + "] TJ T*\n";
        else
            content += "[(" + a + ") -20 (" + b + ")] TJ T*\n";
        chars += static_cast<long>(line.size());
    }
    content += "ET\n";

    kord::test::PdfWriter w = TextPages(pages, Deflate(content));
    if (two_byte) {
        w.Object(3,
                 "<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H "
                 "/DescendantFonts [4 0 R] /ToUnicode 5 0 R >>");
        w.Object(4,
                 "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /CIDSystemInfo "
                 "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>");
        w.Stream(5, "",
                 "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                 "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                 "1 beginbfrange\n<0020> <007E> <0020>\nendbfrange\nendcmap\nend\nend\n");
    } else {
        w.Object(3,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                 "/WinAnsiEncoding >>");
    }
    return {w.Build(), chars * pages};
}

void BM_TextPath(benchmark::State& state) {
    Fixture f = Make(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t text_size = 0;
    for (auto _ : state) {
        VwIo* io = KordOpenMemory(f.pdf.data(), f.pdf.size());
        std::string text;
        kord::DriveResult r = kord::ExtractText(io, kord::DriveOptions{}, &text);
        KordClose(io);
        if (!r.reached_end) state.SkipWithError("document not read to its end");
        text_size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    if (text_size < static_cast<size_t>(f.chars)) state.SkipWithError("characters missing");
    state.counters["chars"] = static_cast<double>(f.chars);
    state.counters["sec_per_char"] =
        benchmark::Counter(static_cast<double>(state.iterations() * f.chars),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TextPath)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"pages", "two_byte"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
