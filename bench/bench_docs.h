// Document generators shared by the benchmarks.
#ifndef BENCH_BENCH_DOCS_H
#define BENCH_BENCH_DOCS_H

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "host/driver/driver.h"
#include "tests/support/pdf_writer.h"

namespace kord::bench {

// `data` compressed by zlib at level 6, as a /FlateDecode stream holds it.
inline std::string Deflate(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
    packed.resize(size);
    return packed;
}

// `text` as a hex string of two-byte codes, one 00xx per byte.
inline std::string Hex2(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : text) {
        out += "00";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Catalog 1 and a flat page tree 2 of `pages` pages that all show the same
// Flate-compressed content, with font F1 in the tree's resources; page i is
// object 10 + 2i and its content 11 + 2i. The caller adds the font, object 3
// (or the fonts `fonts` names).
inline test::PdfWriter TextPages(int pages, const std::string& packed_content,
                                 const std::string& fonts = "/F1 3 0 R") {
    test::PdfWriter w;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                    " /MediaBox [0 0 612 792] /Resources << /Font << " + fonts + " >> >> >>");
    for (int i = 0; i < pages; ++i) {
        w.Object(10 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " +
                                 std::to_string(11 + 2 * i) + " 0 R >>");
        w.Stream(11 + 2 * i, "/Filter /FlateDecode", packed_content);
    }
    w.Trailer("/Root 1 0 R");
    return w;
}

// Pages grouped under intermediate Pages nodes of 50 kids, as producers do:
// page p is object 1000 + 2p with `page_entries`, its content `content` is
// 1001 + 2p, group g is 3 + g with `group_entries` before its Kids.
inline std::string GroupedPages(int pages, const std::string& content,
                                const std::string& page_entries,
                                const std::string& group_entries = "") {
    test::PdfWriter w;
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
                               std::to_string(page + 1) + " 0 R " + page_entries + " >>");
            w.Stream(page + 1, "", content);
        }
        w.Object(node, "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(in_group) +
                           group_entries + " /Kids [" + kids + "] >>");
    }
    w.Object(2,
             "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + root_kids + "] >>");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// Reads the whole document through the entry points, as pdfimport trace
// --no-images does (with the given extension bits); `unit` names what the
// time is given per, n of them in the document.
inline void ReadWhole(benchmark::State& state, const std::string& bytes, int n, const char* unit,
                      uint32_t extensions = 0) {
    DriveOptions options;
    options.no_images = true;
    options.extensions = extensions;
    for (auto _ : state) {
        DriveResult r = DriveBytes(bytes, options);
        if (!r.reached_end || r.fatal_count != 0) {
            state.SkipWithError("the document did not read to its end");
            break;
        }
        benchmark::DoNotOptimize(r.lines.size());
    }
    state.counters[unit] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

}  // namespace kord::bench

#endif
