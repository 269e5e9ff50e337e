// Images through the read loop and the embedded-object stream: a page of many
// small inline images and a document of many pages with one image XObject
// each must cost the same per image at every count; reading an image through
// the embedded-object stream must cost little more than decoding its stream
// with the host's decoding layers alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/common/vw_records.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;

// ReadAll asks for this many bytes on every read without looking at the buffer's size, so each
// buffer handed to it must hold at least kChunk bytes.
constexpr uint32_t kChunk = 65536;

// Each image is 4 x 4 at 8 bits of gray, so its data is exactly the 16 characters between ID and
// EI. A change of size or depth must change that string too.
std::string InlinePage(int images) {
    std::string content;
    for (int i = 0; i < images; ++i)
        content += "q 4 0 0 4 " + std::to_string(i % 500) +
                   " 10 cm BI /W 4 /H 4 /BPC 8 /CS /G ID 0123456789abcdef EI Q\n";
    return PdfWriter::SimpleDocument(1, content).Build();
}

// Page i is object 4 + 2i and its content 5 + 2i, which leaves 1 to 3 for the catalog, the tree
// and the image: page 0 takes 4 and 5, page 1 takes 6 and 7. Every page draws the same object 3,
// found through the Resources on the tree node.
std::string XObjectPages(int pages) {
    PdfWriter w;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                    " /MediaBox [0 0 612 792] /Resources << /XObject << /Im 3 0 R >> >> >>");
    w.Stream(3, "/Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "0123456789abcdef");
    for (int i = 0; i < pages; ++i) {
        w.Object(4 + 2 * i,
                 "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        w.Stream(5 + 2 * i, "", "q 100 0 0 100 50 50 cm /Im Do Q");
    }
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// `images` must be the number of images in `pdf`, as both rates are computed from it.
void Announce(benchmark::State& state, const std::string& pdf, long images) {
    kord::DriveOptions options;
    options.no_images = true;
    for (auto _ : state) {
        kord::DriveResult r = kord::DriveBytes(pdf, options);
        if (!r.reached_end) state.SkipWithError("document not read to its end");
        benchmark::DoNotOptimize(r.lines.size());
    }
    state.SetItemsProcessed(state.iterations() * images);
    // The inverted rate is elapsed time over images: 10 iterations of 1000 images in 2 s give
    // 0.0002 s.
    state.counters["sec_per_image"] =
        benchmark::Counter(static_cast<double>(state.iterations() * images),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InlineImages(benchmark::State& state) {
    Announce(state, InlinePage(static_cast<int>(state.range(0))), state.range(0));
}
BENCHMARK(BM_InlineImages)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_XObjectPages(benchmark::State& state) {
    Announce(state, XObjectPages(static_cast<int>(state.range(0))), state.range(0));
}
BENCHMARK(BM_XObjectPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 RGB image, Flate with the PNG Up predictor.
struct Photo {
    std::string pdf;
    // The range of the still compressed stream data inside `pdf`.
    uint32_t offset = 0, length = 0;
    // Bytes expected after decoding, without the predictor's byte at the head of each row.
    uint64_t decoded = 0;
};

Photo MakePhoto() {
    const int w = 1024, h = 1024;
    std::string rows;
    for (int y = 0; y < h; ++y) {
        // PNG filter type 2 is Up. This byte makes a row 3073 bytes long before compression and
        // 3072 after decoding.
        rows += '\x02';
        // Under Up these are differences from the row above, so each sample grows by 1 on every
        // 13th row.
        for (int x = 0; x < 3 * w; ++x) rows += static_cast<char>((x * 7 + y) % 13 == 0 ? 1 : 0);
    }
    uLongf size = compressBound(rows.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 6);
    packed.resize(size);
    PdfWriter doc =
        PdfWriter::SimpleDocument(1, "/Im Do", "/Resources << /XObject << /Im 9 0 R >> >>");
    doc.Stream(
        9,
        "/Subtype /Image /Width 1024 /Height 1024 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
        "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 1024 /Colors 3 >>",
        packed);
    Photo p;
    p.pdf = doc.Build();
    // The search starts at object 9 so that it can't match the page's content stream; 7 is the
    // length of "stream\n".
    p.offset = static_cast<uint32_t>(p.pdf.find("stream\n", doc.Offset(9)) + 7);
    p.length = static_cast<uint32_t>(packed.size());
    p.decoded = uint64_t{3} * w * h;
    return p;
}

// Counts the bytes `io` delivers until a read returns none or ends with a nonzero status.
uint64_t ReadAll(VwIo* io, uint32_t selector, std::vector<uint8_t>* buf) {
    uint64_t total = 0;
    for (;;) {
        // `got` carries the selector in and the byte count out, so it is set again before every
        // read.
        uint32_t got = selector;
        const int32_t status = io->read(io, buf->data(), kChunk, &got);
        // A short read still delivers bytes, so they are counted before the loop ends; any other
        // nonzero status drops the count.
        if (status != 0 && status != PDF_SPECIAL_SHORT_READ) break;
        total += got > kChunk ? 0 : got;
        if (status != 0 || got == 0) break;
    }
    return total;
}

void BM_ImageThroughStream(benchmark::State& state) {
    const Photo p = MakePhoto();
    std::vector<uint8_t> buf(kChunk);
    bool ran = false;
    kord::DriveOptions options;
    options.no_images = true;
    options.between_calls = [&](kord::Document& doc) {
        PdfProc* proc = doc.proc();
        VwDoSpecialFn special = doc.do_special();
        // The timed loop runs inside the driver's callback, once, at the first call where the
        // document holds an image record. Reading up to that point is not timed.
        if (ran || proc->res.images.count == 0) return;
        ran = true;
        for (auto _ : state) {
            VwIo* s = nullptr;
            special(0, PDF_EMBEDDED_XOBJECT, &s, 0, 0, 0, proc);
            s->open(reinterpret_cast<VwIo**>(s), VW_OPEN_SPECIAL, nullptr, 1);
            if (ReadAll(s, PDF_SPECIAL_SELECT_DATA, &buf) != p.decoded)
                state.SkipWithError("short image");
            s->close(s);
        }
    };
    kord::DriveBytes(p.pdf, options);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.decoded));
}
BENCHMARK(BM_ImageThroughStream)->Unit(benchmark::kMillisecond);

void BM_ImageDecodeLayersAlone(benchmark::State& state) {
    const Photo p = MakePhoto();
    std::vector<uint8_t> buf(kChunk);
    VwIo* file = KordOpenMemory(p.pdf.data(), p.pdf.size());
    for (auto _ : state) {
        // The range's end is inclusive, hence the - 1: offset 1000 and length 500 give 1000 to
        // 1499.
        VwIoRangeRecord range = {file, p.offset, p.offset + p.length - 1};
        VwIo* window = nullptr;
        file->open(&window, VW_OPEN_RANGE, &range, 1);
        // Predictor 12, 1024 columns, 8 bits and 3 colors repeat the DecodeParms and image entries
        // in MakePhoto and must change with them.
        VwIoDecoderRecord dec = {window, 0, VW_FILTER_FLATE, 12, 1024, (1u << 16) | (8u << 8) | 3,
                                 nullptr};
        VwIo* flate = nullptr;
        window->open(&flate, VW_OPEN_DECODER, &dec, 1);
        if (ReadAll(flate, 0, &buf) != p.decoded) state.SkipWithError("short image");
        // The layers close in reverse order of opening, since the decoder reads from the window
        // and the window from the file.
        flate->close(flate);
        window->close(window);
    }
    KordClose(file);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.decoded));
}
BENCHMARK(BM_ImageDecodeLayersAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
