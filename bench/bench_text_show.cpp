// Text showing in the filter alone, per character: documents of 100, 1 000
// and 10 000 pages of BT /F1 10 Tf ... Tj ... ET, read through the entry
// points by a minimal host that only counts characters (no trace). One font
// is a simple WinAnsi Type 1 font with its own Widths, the other a two-byte
// Identity-H Type 0 font with W widths. The time per character should be
// flat: nothing may depend on how many pages or characters came before.
//
// BM_FontSwitch: 50 and 500 pages whose words alternate between two fonts with
// ToUnicode CMaps (a Tf before every word, as TeX output switches between
// roman, italic and typewriter): a font switch must cost no more than a
// lookup, never a new read of the font's tables.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A ToUnicode CMap of a simple font as TeX writes them: one bfchar line per
// code 32 to 126, in blocks of at most 100, compressed.
std::string SimpleToUnicode() {
    static const char* digits = "0123456789ABCDEF";
    auto hex = [](int v, int n) {
        std::string out;
        for (int i = n - 1; i >= 0; --i) out += digits[(v >> (4 * i)) & 15];
        return out;
    };
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CMapName /T1-0 def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\n"
        "endcodespacerange\n";
    for (int first = 32; first <= 126; first += 100) {
        int last = std::min(first + 99, 126);
        map += std::to_string(last - first + 1) + " beginbfchar\n";
        for (int c = first; c <= last; ++c) map += "<" + hex(c, 2) + "> <" + hex(c, 4) + ">\n";
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Two fonts, F1 and F2, each a Type 1 font with Widths and ToUnicode; every
// word of the text is shown in the other font.
Fixture MakeSwitching(int pages) {
    std::string content = "BT 72 760 Td 12 TL\n";
    long chars = 0;
    std::string line(kLine);
    for (int i = 0; i < kLines; ++i) {
        size_t start = 0;
        for (int word = 0; start < line.size(); ++word) {
            size_t end = line.find(' ', start);
            end = end == std::string::npos ? line.size() : end + 1;
            content += std::string(word % 2 ? "/F2" : "/F1") + " 10 Tf (" +
                       line.substr(start, end - start) + ") Tj\n";
            chars += static_cast<long>(end - start);
            start = end;
        }
        content += "T*\n";
    }
    content += "ET\n";
    kord::test::PdfWriter w = TextPages(pages, Deflate(content), "/F1 3 0 R /F2 4 0 R");
    std::string widths;
    for (int c = 32; c <= 126; ++c) widths += std::to_string(250 + (c * 7) % 500) + " ";
    for (int f = 0; f < 2; ++f) {
        w.Object(3 + f, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                            (f ? "Italic" : "Roman") + " /FirstChar 32 /LastChar 126 /Widths [" +
                            widths + "] /ToUnicode " + std::to_string(5 + f) + " 0 R >>");
        w.Stream(5 + f, "/Filter /FlateDecode", Deflate(SimpleToUnicode()));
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

// Reads the document at every iteration; characters per second.
void ReadEach(benchmark::State& state, const Fixture& f, int pages) {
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

void BM_TextShow(benchmark::State& state) {
    int pages = static_cast<int>(state.range(0));
    ReadEach(state, Make(pages, state.range(1) != 0), pages);
}

BENCHMARK(BM_TextShow)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"pages", "two_byte"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_FontSwitch(benchmark::State& state) {
    int pages = static_cast<int>(state.range(0));
    ReadEach(state, MakeSwitching(pages), pages);
}

BENCHMARK(BM_FontSwitch)
    ->Arg(50)
    ->Arg(500)
    ->ArgName("pages")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
