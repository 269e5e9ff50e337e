// Document generators shared by the benchmarks.
#ifndef BENCH_BENCH_DOCS_H
#define BENCH_BENCH_DOCS_H

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"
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

// ---- Documents that grow in one dimension ------------------------------

// A 1 x 1 DeviceGray image XObject.
inline constexpr const char* kTinyImage =
    "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8";

// Catalog 1, one page 3 with `resources` (the dictionary's entries) and the
// content, Flate-compressed, in 4; the page tree is 2. Objects from 10 on
// are the caller's.
inline test::PdfWriter OnePage(const std::string& resources, const std::string& content) {
    test::PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
             "<< " +
                 resources + " >> >>");
    w.Stream(4, "/Filter /FlateDecode", Deflate(content));
    w.Trailer("/Root 1 0 R");
    return w;
}

// One page drawing n image XObjects, each its own resource /I<i>.
inline std::string ImagesOnOnePage(int n) {
    std::string names, content;
    for (int i = 0; i < n; ++i) {
        names += "/I" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
        content += "q 4 0 0 4 " + std::to_string(i % 600) + " " + std::to_string(i / 600 % 780) +
                   " cm /I" + std::to_string(i) + " Do Q\n";
    }
    test::PdfWriter w = OnePage("/XObject << " + names + ">>", content);
    for (int i = 0; i < n; ++i) w.Stream(10 + i, kTinyImage, "\x80");
    return w.Build();
}

// One page with n fonts, each its own font object, each selected once to
// show one word.
inline std::string FontsOnOnePage(int n) {
    std::string names, content = "BT 12 TL 72 760 Td\n";
    for (int i = 0; i < n; ++i) {
        names += "/F" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
        content += "/F" + std::to_string(i) + " 10 Tf (w" + std::to_string(i) + ") Tj T*\n";
    }
    test::PdfWriter w = OnePage("/Font << " + names + ">>", content + "ET\n");
    for (int i = 0; i < n; ++i)
        w.Object(10 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return w.Build();
}

// One page with one TJ array of n elements: one-letter strings and kerning
// numbers in turn.
inline std::string TextArray(int n) {
    std::string array;
    for (int i = 0; i < n; ++i) array += i % 2 ? "-10 " : "(a) ";
    test::PdfWriter w =
        OnePage("/Font << /F1 10 0 R >>", "BT /F1 10 Tf 72 760 Td [" + array + "] TJ ET\n");
    w.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return w.Build();
}

// One page with n clipping paths, each inside q/Q with a filled square.
inline std::string Clips(int n) {
    std::string content;
    for (int i = 0; i < n; ++i) {
        const std::string x = std::to_string(i % 600), y = std::to_string(i / 600 % 780);
        content += "q " + x + " " + y + " m 8 0 l 8 8 l h W n " + x + " " + y + " 4 4 re f Q\n";
    }
    return OnePage("", content).Build();
}

// Pages under intermediate Pages nodes of 50 kids, each page showing the
// same content through the fonts and XObjects that `resources` (objects
// 5 to 9, the caller's) give on each node. Objects are numbered densely:
// the nodes from 10, then page p is SharedPage(pages, p); the caller's own
// objects start at SharedPage(pages, pages).
inline int SharedPage(int pages, int p) {
    return 10 + (pages + 49) / 50 + p;
}

inline test::PdfWriter SharedPages(int pages, const std::string& content,
                                   const std::string& resources) {
    test::PdfWriter w;
    const int groups = (pages + 49) / 50;
    std::string root_kids;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Stream(3, "/Filter /FlateDecode", Deflate(content));
    for (int g = 0; g < groups; ++g) {
        const int node = 10 + g;
        root_kids += std::to_string(node) + " 0 R ";
        std::string kids;
        int in_group = 0;
        for (int p = g * 50; p < pages && p < (g + 1) * 50; ++p, ++in_group) {
            kids += std::to_string(SharedPage(pages, p)) + " 0 R ";
            w.Object(SharedPage(pages, p),
                     "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents 3 0 R >>");
        }
        w.Object(node, "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(in_group) +
                           " /MediaBox [0 0 612 792] /Resources " + resources + " /Kids [" + kids +
                           "] >>");
    }
    w.Object(2,
             "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + root_kids + "] >>");
    w.Trailer("/Root 1 0 R");
    return w;
}

// n pages of one line of text each.
inline std::string TextOnEveryPage(int pages) {
    test::PdfWriter w = SharedPages(pages, "BT /F1 10 Tf 72 760 Td (page) Tj ET", "5 0 R");
    w.Object(5, "<< /Font << /F1 6 0 R >> >>");
    w.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return w.Build();
}

// n pages sharing one Resources dictionary of n image XObjects; page p draws
// image p (its content is its own) and shows a word.
inline std::string PagesSharingResources(int n) {
    test::PdfWriter w = SharedPages(n, "", "5 0 R");
    const int contents = SharedPage(n, n), images = contents + n;
    std::string names;
    for (int p = 0; p < n; ++p) {
        names += "/I" + std::to_string(p) + " " + std::to_string(images + p) + " 0 R ";
        w.Object(SharedPage(n, p), "<< /Type /Page /Parent " + std::to_string(10 + p / 50) +
                                       " 0 R /Contents " + std::to_string(contents + p) +
                                       " 0 R >>");
        w.Stream(contents + p, "",
                 "q 10 0 0 10 0 0 cm /I" + std::to_string(p) +
                     " Do Q BT /F1 10 Tf 72 720 Td (page) Tj ET");
        w.Stream(images + p, kTinyImage, "\x80");
    }
    w.Object(5, "<< /XObject << " + names + ">> /Font << /F1 6 0 R >> >>");
    w.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return w.Build();
}

// ---- A host that only counts -------------------------------------------

// What the counting host received.
struct Counts {
    uint64_t chars = 0;
    uint64_t sections = 0;
    uint64_t images = 0;  // image records the filter built
    bool ended = false;   // the document's end was reported
};

namespace detail {

// Through void (*)(void), which any routine may be cast to and from.
template <typename Fn>
SORtn AsRtn(Fn fn) {
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

struct CountingHost {
    Counts counts;
    uint32_t last_break = 0;
};

inline int32_t CountChar(uint32_t, VwUser u1, VwUser) {
    ++reinterpret_cast<CountingHost*>(u1)->counts.chars;
    return 0;
}

inline int32_t CountBreak(uint32_t kind, uint32_t, VwUser u1, VwUser) {
    auto* host = reinterpret_cast<CountingHost*>(u1);
    host->last_break = kind;
    if (kind == SO_BREAK_DOCUMENT) host->counts.ended = true;
    return 0;
}

}  // namespace detail

// Reads the document from open to close through the entry points, every
// section to its end, with a host whose routines only count (the cost is the
// filter's, not a recorder's). `options` is the open record's option word.
inline Counts ReadCounting(const std::string& pdf, uint32_t options) {
    detail::CountingHost host;
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(0, &slot, proc);
    VwSetSoRtn(SO_EMIT_CHAR, detail::AsRtn(&detail::CountChar), proc);
    VwSetSoRtn(SO_EMIT_BREAK, detail::AsRtn(&detail::CountBreak), proc);
    VwSetUser(reinterpret_cast<VwUser>(&host), 0, proc);
    VwIo* io = KordOpenMemory(pdf.data(), pdf.size());
    VwOpenRecord record{};
    record.word0 = options;
    if (VwStreamOpen(io, VW_TYPE_PDF, 0, &record, proc) == 0) {
        while (!host.counts.ended) {
            if (VwStreamSection(io, proc) != 0) break;
            ++host.counts.sections;
            host.last_break = 0;
            while (host.last_break != SO_BREAK_SECTION && !host.counts.ended)
                if (VwStreamRead(io, proc) != 0) break;
            if (host.last_break != SO_BREAK_SECTION && !host.counts.ended) break;
        }
        host.counts.images = proc->res.images.count;
    }
    VwStreamClose(io, proc);
    KordClose(io);
    VwFreeProc(proc);
    return host.counts;
}

// Reads the document with ReadCounting at every iteration and gives the
// time per unit (n of them in the document) as the counter `unit`; `check`
// tells whether what the host received is the whole document.
template <typename Check>
void ReadCountingEach(benchmark::State& state, const std::string& pdf, uint64_t n, const char* unit,
                      uint32_t options, Check check) {
    for (auto _ : state) {
        Counts counts = ReadCounting(pdf, options);
        if (!counts.ended || !check(counts)) {
            state.SkipWithError("the document did not read to its end");
            break;
        }
        benchmark::DoNotOptimize(counts.chars);
    }
    state.counters[unit] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

}  // namespace kord::bench

#endif
