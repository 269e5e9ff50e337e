// Linear in every dimension: documents that grow in one dimension, read from
// open to close by a host that only counts (bench_docs.h), at N and 10 N.
// The time per unit must stay within 1.5 times from one to the other:
// nothing may cost more because more of the same came before it.
//   BM_ImagesOnOnePage        image XObjects drawn on one page
//   BM_FontsOnOnePage         fonts of one page, each selected once
//   BM_PagesSharingResources  pages sharing one Resources dictionary that
//                             names as many images as there are pages
//   BM_TextArrayElements      elements of one TJ array
//   BM_Clips                  clipping paths of one page
//   BM_Pages                  pages of one line of text (past 65535 with the
//                             many-pages extension)
// Characters, font switches, paths, points and annotations have their own
// programs (bench_text_show, bench_paths, bench_annotations).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/bench_docs.h"

namespace {

using kord::bench::Counts;
using kord::bench::ReadCountingEach;

// Documents are built once per size and kept for the run.
const std::string& Cached(std::string (*make)(int), int n) {
    static std::map<std::pair<std::string (*)(int), int>, std::string> made;
    auto key = std::make_pair(make, n);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, make(n)).first;
    return it->second;
}

void BM_ImagesOnOnePage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ReadCountingEach(state, Cached(kord::bench::ImagesOnOnePage, n), n, "per_image", 0,
                     [n](const Counts& c) { return c.images == static_cast<uint64_t>(n); });
}
BENCHMARK(BM_ImagesOnOnePage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FontsOnOnePage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ReadCountingEach(state, Cached(kord::bench::FontsOnOnePage, n), n, "per_font", 0,
                     [](const Counts& c) { return c.chars > 0; });
}
BENCHMARK(BM_FontsOnOnePage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PagesSharingResources(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ReadCountingEach(state, Cached(kord::bench::PagesSharingResources, n), n, "per_page",
                     VW_OPEN_EXT_MANY_PAGES,
                     [n](const Counts& c) { return c.images == static_cast<uint64_t>(n); });
}
BENCHMARK(BM_PagesSharingResources)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TextArrayElements(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ReadCountingEach(state, Cached(kord::bench::TextArray, n), n, "per_element", 0,
                     [n](const Counts& c) { return c.chars == static_cast<uint64_t>(n / 2); });
}
BENCHMARK(BM_TextArrayElements)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Clips(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ReadCountingEach(state, Cached(kord::bench::Clips, n), n, "per_clip", 0,
                     [](const Counts& c) { return c.sections == 1; });
}
BENCHMARK(BM_Clips)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Pages(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ReadCountingEach(state, Cached(kord::bench::TextOnEveryPage, n), n, "per_page",
                     VW_OPEN_EXT_MANY_PAGES,
                     [n](const Counts& c) { return c.sections == static_cast<uint64_t>(n); });
}
BENCHMARK(BM_Pages)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
