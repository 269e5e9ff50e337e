// The modern file structure against the classic one: a document of N pages
// written with a classic table, and the same document rewritten by qpdf with
// a cross-reference stream and object streams, each opened with the modern
// bit and every page's attributes read. The modern file should cost at most
// 1.5 times the classic one and both grow linearly with N. Also: rebuilding
// the table of a 10 MB file whose table is gone, and scanning 100 MB of junk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/bench_docs.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "tests/support/commands.h"
#include "tests/support/temp_dir.h"

namespace {

// Pages in groups of 50, each with a content stream of `content` bytes.
std::string Classic(int pages, size_t content = 16) {
    std::string data = "BT (page) Tj ET\n";
    while (data.size() < content) data += "0 0 m 10 10 l S\n";
    return kord::bench::GroupedPages(pages, data, "/MediaBox [0 0 612 792]");
}

// The classic file rewritten by qpdf with object streams; empty without qpdf.
std::string Modern(const std::string& classic) {
    kord::test::TempDir dir("kord_bench");
    const std::string out = kord::test::QpdfRewrite(
        dir.Write("in.pdf", classic), dir / "modern.pdf", "--object-streams=generate");
    std::ifstream f(out, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Opens with the modern bit, reads every page's attributes; the page count.
uint32_t OpenAndReadPages(const std::string& bytes) {
    VwIo* file = KordOpenMemory(bytes.data(), bytes.size());
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(1, &slot, proc);
    VwOpenRecord record{};
    record.word0 = VW_OPEN_EXT_MODERN | VW_OPEN_TEXT_ONLY;
    uint32_t pages = 0;
    if (VwStreamOpen(file, VW_TYPE_PDF, 0, &record, proc) == 0) {
        pages = proc->res.page_count;
        for (uint32_t p = 0; p < pages; ++p) {
            proc->doc.f.section = static_cast<uint16_t>(p);
            GetPageInfo(static_cast<uint16_t>(p), proc);
        }
        VwStreamClose(file, proc);
    }
    VwFreeProc(proc);
    KordClose(file);
    return pages;
}

const std::string& Cached(int pages, bool modern) {
    static std::map<std::pair<int, bool>, std::string> files;
    auto key = std::make_pair(pages, modern);
    auto it = files.find(key);
    if (it == files.end()) {
        std::string classic = Classic(pages);
        it = files.emplace(key, modern ? Modern(classic) : classic).first;
    }
    return it->second;
}

void Open(benchmark::State& state, bool modern) {
    const int pages = static_cast<int>(state.range(0));
    const std::string& bytes = Cached(pages, modern);
    if (bytes.empty()) {
        state.SkipWithError("qpdf is not installed");
        return;
    }
    for (auto _ : state) {
        if (OpenAndReadPages(bytes) != static_cast<uint32_t>(pages)) {
            state.SkipWithError("wrong page count");
            return;
        }
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_OpenClassic(benchmark::State& state) {
    Open(state, false);
}
void BM_OpenModern(benchmark::State& state) {
    Open(state, true);
}
BENCHMARK(BM_OpenClassic)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenModern)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// A 10 MB classic file cut before its table: opening rebuilds it.
void BM_RebuildTenMegabytes(benchmark::State& state) {
    std::string bytes = Classic(2000, 5000);
    bytes.erase(bytes.rfind("\nxref\n") + 1);
    for (auto _ : state) {
        if (OpenAndReadPages(bytes) != 2000u) {
            state.SkipWithError("wrong page count");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_RebuildTenMegabytes)->Unit(benchmark::kMillisecond);

// 100 MB without a single object: the scan finds nothing and gives up.
void BM_RebuildOverJunk(benchmark::State& state) {
    std::string junk(100u << 20, 'x');
    for (size_t i = 0; i < junk.size(); i += 61) junk[i] = ' ';
    for (size_t i = 7; i < junk.size(); i += 4093) junk.replace(i, 6, " 0 obj");
    junk.replace(0, 9, "%PDF-1.4\n");
    for (auto _ : state) benchmark::DoNotOptimize(OpenAndReadPages(junk));
}
BENCHMARK(BM_RebuildOverJunk)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
