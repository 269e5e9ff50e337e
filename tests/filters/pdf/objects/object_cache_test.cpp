// The document's cache of parsed objects: lookups cost the same whatever the
// size of the page tree or of a Contents array, callers own what they get,
// the cache stays within its bounds, and documents read the same with it as
// without it.
#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "tests/filters/pdf/objects/xref_fixture.h"

namespace {

using xref_test::OpenDoc;
using xref_test::PdfWriter;
using xref_test::ReadCounter;

// One flat Kids array of `pages` pages with the MediaBox on the root: bytes
// read to describe page 2 and open its content stream, page 1 read first.
uint64_t BytesForOnePage(int pages) {
    OpenDoc doc(PdfWriter::SimpleDocument(pages, "0 0 m 1 1 l S").Build());
    EXPECT_EQ(doc.status, 0);
    ReadCounter counter(doc.file);
    for (uint16_t p = 0; p < 2; ++p) {
        counter.Take();
        doc.proc->doc.f.section = p;
        EXPECT_EQ(GetPageInfo(p, doc.proc), 0);
        EXPECT_EQ(doc.proc->section.f.media_box[3], 792);
        EXPECT_EQ(OpenPageStreamN(p, 0, doc.proc), 0);
    }
    return counter.Take();
}

// One page whose Contents array has `streams` streams: bytes read to open
// stream 6 after streams 0 to 5.
uint64_t BytesForOneStream(int streams) {
    PdfWriter w;
    std::string contents;
    for (int i = 0; i < streams; ++i) {
        contents += std::to_string(4 + i) + " 0 R ";
        w.Stream(4 + i, "", "q Q");
    }
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents [" + contents + "] >>");
    w.Trailer("/Root 1 0 R");
    OpenDoc doc(w.Build());
    EXPECT_EQ(doc.status, 0);
    ReadCounter counter(doc.file);
    for (uint16_t i = 0; i < 7; ++i) {
        counter.Take();
        EXPECT_EQ(OpenPageStreamN(0, i, doc.proc), 0);
        EXPECT_EQ(xref_test::ReadAll(doc.proc->res.content.top), "q Q");
    }
    return counter.Take();
}

TEST(ObjectCache, LookupsCostTheSameWhateverTheDocumentSize) {
    // The large documents' Kids and Contents arrays alone are over 20 KB;
    // reading them again for each page or stream would show at once.
    const uint64_t small_page = BytesForOnePage(10), large_page = BytesForOnePage(3000);
    EXPECT_LE(large_page, small_page + 2048) << small_page;
    const uint64_t small_stream = BytesForOneStream(10), large_stream = BytesForOneStream(3000);
    EXPECT_LE(large_stream, small_stream + 2048) << small_stream;
}

std::string Describe(PDFObj* obj, PdfProc* proc) {
    PDFObj v{};
    std::string out;
    if (GetDictEntry(obj, "A", &v, proc) == 0 && v.type == PDF_ARRAY) {
        PDFObjList* list = PDFObjArray(&v);
        out = "A" + std::to_string(list->count);
        UnlockPDFObj(&v);
    }
    FreePDFObj(&v, proc);
    if (GetDictObj(obj, "S", &v, proc) == 0 && v.type == PDF_STRING)
        out += " S" + std::string(PDFObjText(&v), v.length);
    FreePDFObj(&v, proc);
    return out;
}

TEST(ObjectCache, CallersOwnIndependentCopies) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Object(7, "<< /A [1 2 3 (long string beyond inline)] /S 8 0 R >>");
    w.Object(8, "(indirect)");
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    PDFObj first{}, second{};
    ASSERT_EQ(doc.Resolve(7, &first), 0);
    EXPECT_GT(doc.proc->res.obj_cache.bytes, 0u) << "kept";
    ASSERT_EQ(doc.Resolve(7, &second), 0);
    EXPECT_NE(first.block, second.block);
    EXPECT_EQ(Describe(&first, doc.proc), "A4 Sindirect");
    // Freeing one copy leaves the cached object and the other copy alone.
    FreePDFObj(&first, doc.proc);
    EXPECT_EQ(Describe(&second, doc.proc), "A4 Sindirect");
    ASSERT_EQ(doc.Resolve(7, &first), 0);
    EXPECT_EQ(Describe(&first, doc.proc), "A4 Sindirect");
    FreePDFObj(&first, doc.proc);
    FreePDFObj(&second, doc.proc);
    // A wrong generation is still refused, cached or not.
    EXPECT_EQ(doc.Resolve(7, &first, 1), 15);
}

TEST(ObjectCache, BoundedInSlotsAndBytes) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    for (int i = 0; i < 200; ++i) w.Object(100 + i, std::to_string(i * 3));
    std::string big = "[";
    for (int i = 0; i < 40000; ++i) big += "1 ";
    w.Object(400, big + "]");
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 200; ++i) ASSERT_EQ(doc.IntObject(100 + i), i * 3);
    const PdfObjCache& cache = doc.proc->res.obj_cache;
    int used = 0;
    for (int i = 0; i < PDF_CACHE_SLOTS; ++i) used += cache.slots[i].used;
    EXPECT_EQ(used, PDF_CACHE_SLOTS);

    // Under a heap limit the cache keeps to a quarter of it: the 1.6 MB
    // array is not kept, yet resolves whole every time.
    doc.proc->res.heap.limit = 4u * 1024 * 1024;
    for (int pass = 0; pass < 2; ++pass) {
        PDFObj array{};
        ASSERT_EQ(doc.Resolve(400, &array), 0);
        EXPECT_EQ(PDFObjArray(&array)->count, 40000u);
        FreePDFObj(&array, doc.proc);
        EXPECT_LE(cache.bytes, doc.proc->res.heap.limit / 4);
    }
    doc.proc->res.heap.limit = 0;
}

TEST(ObjectCache, DocumentsReadTheSameWithoutIt) {
    xref_test::Rc4Encryptor enc(3, 16);
    PdfWriter chains = PdfWriter::SimpleDocument(3, "q 1 0 0 1 0 0 cm Q", "/Rotate 9 0 R");
    chains.Object(9, "10 0 R");
    chains.Object(10, "90");
    chains.Object(2,
                  "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /CropBox [0 0 300 400] >>");
    const std::string files[] = {
        PdfWriter::SimpleDocument(40, "0 0 m 1 1 l S").Build(),
        chains.Build(),
        xref_test::EncryptedDocument(enc, "Title", "q Q"),
    };
    for (const std::string& file : files) {
        kord::DriveOptions without;
        without.on_open = [](PdfProc* proc) { proc->res.obj_cache.enabled = 0; };
        EXPECT_EQ(kord::DriveBytes(file, {}).lines, kord::DriveBytes(file, without).lines);
    }
}

}  // namespace
