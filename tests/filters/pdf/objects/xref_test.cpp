// Header version, trailer and cross-reference chain, with the repairs for
// damaged files and the bounds that protect against hostile ones.
#include <regex>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/objects/xref_fixture.h"

namespace {

using xref_test::ExpectOpenStatuses;
using xref_test::OpenCase;
using xref_test::OpenDoc;
using xref_test::PdfWriter;

int32_t VersionOf(const std::string& bytes) {
    VwIo* io = KordOpenMemory(bytes.data(), bytes.size());
    int32_t v = GetPDFVersion(io);
    KordClose(io);
    return v;
}

TEST(GetPDFVersion, FindsTheDigitAnywhereInTheFirstKilobyte) {
    struct Case {
        std::string bytes;
        int32_t version;
    };
    const std::string body = "\n1 0 obj\n<<>>\nendobj\n";
    for (const Case& c :
         {Case{"%PDF-1.3" + body, 3}, Case{std::string(300, 'j') + "%PDF-1.7" + body, 7},
          Case{"%!PS-Adobe-3.0" + body, 9}, Case{"%PDF-1.x" + body, 9},
          Case{std::string(1100, ' ') + "%PDF-1.4", 9}, Case{"%PDF", -1}}) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        EXPECT_EQ(VersionOf(c.bytes), c.version);
    }
}

// A two-page document whose objects are easy to tell apart.
PdfWriter TwoPages() {
    PdfWriter w = PdfWriter::SimpleDocument(2, "BT ET");
    w.Object(7, "700");
    w.Object(8, "800");
    return w;
}

TEST(ReadRefTable, PlainFileOpensAndResolvesEveryObject) {
    PdfWriter w = TwoPages();
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.entry_format, 0);
    EXPECT_EQ(doc.proc->res.offset_correction, 0);
    EXPECT_EQ(doc.proc->res.xref.count, 9u);
    EXPECT_EQ(doc.proc->res.page_count, 2u);
    EXPECT_EQ(doc.Entry(7).offset, w.Offset(7));
    EXPECT_EQ(doc.Entry(7).in_use, 1);
    EXPECT_EQ(doc.Entry(0).generation, 65535u);
    EXPECT_EQ(doc.Entry(0).in_use, 0);
    EXPECT_EQ(doc.IntObject(7), 700);
    EXPECT_EQ(doc.IntObject(8), 800);
}

TEST(ReadRefTable, JunkBeforeHeaderShiftsEveryOffsetByTheCorrection) {
    // The object right before the table is plain text, or a compressed
    // stream whose zero bytes lie between the claimed offset and "xref".
    const std::string packed = xref_test::Deflate(std::string(1000, '\0'));
    ASSERT_NE(packed.find('\0'), std::string::npos);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "Flate stream last" : "integer last");
        PdfWriter w("%PDF-1.3\n");
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.Object(3, "<< /Type /Page /Parent 2 0 R >>");
        w.Object(7, "700");
        if (binary) w.Stream(8, "/Filter /FlateDecode", packed);
        w.Trailer("/Root 1 0 R");
        const std::string file = std::string(300, '#') + "\n" + w.Build();
        EXPECT_EQ(VersionOf(file), 3);
        OpenDoc doc(file);
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.offset_correction, 301);
        EXPECT_EQ(doc.Entry(7).offset, w.Offset(7) + 301);
        EXPECT_EQ(doc.IntObject(7), 700);
        EXPECT_EQ(doc.proc->res.page_count, 1u);
    }
}

// Rewrites the entries of the (only) table with a new line ending.
std::string RewriteEntries(const std::string& file, const std::string& eol) {
    return std::regex_replace(file, std::regex("(\\d{10} \\d{5} [nf])\r\n"), "$1" + eol);
}

TEST(ReadRefTable, EntriesThatAreNotTwentyBytesAreRead) {
    // Forty pages make a table long enough that the misaligned walk would
    // run off the end without the switch to free-form entries.
    for (const std::string eol : {"\n", " \n\n  ", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        PdfWriter w = PdfWriter::SimpleDocument(40, "BT ET");
        w.Object(90, "900");
        OpenDoc doc(RewriteEntries(w.Build(), eol));
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.page_count, 40u);
        EXPECT_EQ(doc.IntObject(90), 900);
        PDFObj page{};
        EXPECT_EQ(GetPageObj(&page, 39, doc.proc), 0);
        FreePDFObj(&page, doc.proc);
    }
}

TEST(ReadRefTable, FirstSubsectionNumberedFromOneIsShiftedToZero) {
    PdfWriter w = TwoPages();
    std::string file = w.Build();
    // "xref\n0 9\n" becomes "xref\n1 9\n": the free head entry is object 0.
    size_t at = file.find("xref\n0 9\n");
    ASSERT_NE(at, std::string::npos);
    file[at + 5] = '1';
    OpenDoc doc(file);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.Entry(0).generation, 65535u);
    EXPECT_EQ(doc.Entry(1).offset, w.Offset(1));
    EXPECT_EQ(doc.Entry(8).offset, w.Offset(8));
    EXPECT_EQ(doc.IntObject(8), 800);
}

// Appends an update redefining object 7 and adding object 20, with a table
// of two subsections and Prev pointing at the original table.
std::string WithUpdate(PdfWriter& w, const std::string& base, int32_t prev) {
    std::string file = base;
    const size_t off7 = file.size();
    file += "7 0 obj\n777\nendobj\n";
    const size_t off20 = file.size();
    file += "20 0 obj\n2000\nendobj\n";
    const size_t xref = file.size();
    char entry[64];
    file += "xref\n7 1\n";
    snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", off7);
    file += entry;
    file += "20 1\n";
    snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", off20);
    file += entry;
    file += "trailer\n<< /Size 21 /Root 1 0 R /Prev " + std::to_string(prev) + " >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    (void)w;
    return file;
}

TEST(ReadRefTable, IncrementalUpdateNewestDefinitionWins) {
    PdfWriter w = TwoPages();
    const std::string base = w.Build();
    OpenDoc doc(WithUpdate(w, base, static_cast<int32_t>(w.XrefOffset())));
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.xref.count, 21u);
    EXPECT_EQ(doc.IntObject(7), 777);
    EXPECT_EQ(doc.IntObject(8), 800);
    EXPECT_EQ(doc.IntObject(20), 2000);
    EXPECT_EQ(doc.proc->res.page_count, 2u);
}

TEST(ReadRefTable, PrevLoopStopsAtTheTablesAlreadyRead) {
    PdfWriter w = TwoPages();
    std::string base = w.Build();
    // The original table's trailer names the update's table as its Prev; the
    // number has a fixed width so that it does not move the update.
    size_t at = base.find("/Root 1 0 R");
    base.replace(at, 11, "/Root 1 0 R /Prev XXXXXXXXXX");
    const size_t update_xref = base.size() + std::string("7 0 obj\n777\nendobj\n").size() +
                               std::string("20 0 obj\n2000\nendobj\n").size();
    char number[16];
    snprintf(number, sizeof number, "%010zu", update_xref);
    base.replace(base.find("XXXXXXXXXX"), 10, number);
    OpenDoc doc(WithUpdate(w, base, static_cast<int32_t>(w.XrefOffset())));
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.IntObject(7), 777);
    EXPECT_EQ(doc.IntObject(8), 800);
    EXPECT_EQ(doc.IntObject(20), 2000);

    // A table that names itself.
    std::string self = w.Build();
    at = self.find("/Root 1 0 R");
    self.replace(at, 11, "/Root 1 0 R /Prev " + std::to_string(w.XrefOffset()));
    OpenDoc doc2(self);
    EXPECT_EQ(doc2.status, 0);
}

TEST(ReadRefTable, DamagedTrailersAndTablesFailWithTheirStatus) {
    PdfWriter w = TwoPages();
    const std::string good = w.Build();
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string f = good;
        size_t at = f.rfind(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) f.replace(at, from.size(), to);
        return f;
    };
    const std::string xref_at = std::to_string(w.XrefOffset());
    std::vector<OpenCase> cases = {
        {"no Size", replace("/Size 9", "/Sise 9"), 15},
        {"Size not an integer", replace("/Size 9", "/Size (9)"), 15},
        {"Prev nowhere", replace("/Root 1 0 R", "/Root 1 0 R /Prev 5"), 9},
        {"Prev past the end", replace("/Root 1 0 R", "/Root 1 0 R /Prev 99999999"), 9},
        {"no startxref", replace("startxref", "startxraf"), 9},
        {"table keyword damaged", replace("xref\n0 9", "xraf\n0 9"), 9},
        {"startxref beyond 2 GB", replace("startxref\n" + xref_at, "startxref\n3000000000"), 9},
        {"trailer not a dictionary", replace("trailer\n<<", "trailer\n[ <<"), 9},
        {"object number beyond any file", replace("xref\n0 9", "xref\n4000000000 9"), 9},
        {"file cut inside the table", good.substr(0, w.XrefOffset() + 40), 9},
        {"empty file", "", 9},
    };
    ExpectOpenStatuses(cases);
}

TEST(ReadRefTable, SizeTooLargeToAllocateIsBoundedByTheFile) {
    PdfWriter w = TwoPages();
    std::string file = w.Build();
    size_t at = file.rfind("/Size 9");
    file.replace(at, 7, "/Size 2000000000");
    OpenDoc doc(file);
    ASSERT_EQ(doc.status, 0);
    // The table is sized by the file, not by the claim.
    EXPECT_LE(doc.proc->res.xref.count, 1024u + file.size());
    EXPECT_LT(doc.proc->res.heap.bytes, 1u << 20);
    EXPECT_EQ(doc.IntObject(8), 800);
    PDFObj out{};
    EXPECT_EQ(doc.Resolve(1000, &out), 15);
}

// A file whose trailer has been read, ready for ReadRefTable; checks at the
// end that every block the reads allocated was released.
struct TableReader {
    explicit TableReader(const std::string& bytes)
        : io(KordOpenMemory(bytes.data(), bytes.size())), proc(VwAllocProc()) {
        uint32_t slot = 0;
        VwLocalUp(1, &slot, proc);
        proc->res.file = io;
        proc->res.entry_format = -1;
        offset = ReadPDFTrailer(io, &trailer, proc);
    }
    ~TableReader() {
        FreePDFObj(&trailer, proc);
        DestroyList(&proc->res.xref, proc);
        EXPECT_EQ(proc->res.heap.blocks, 0u);
        VwFreeProc(proc);
        KordClose(io);
    }
    // ReadRefTable with the allocation after the first k failing.
    PdfStatus ReadFailingAfter(int32_t k) {
        PdfHeapFailAfter(proc, k);
        PdfStatus status = ReadRefTable(io, offset, &trailer, proc);
        PdfHeapFailAfter(proc, -1);
        return status;
    }
    VwIo* io;
    PdfProc* proc;
    PDFObj trailer{};
    uint32_t offset = 0;
};

TEST(ReadRefTable, AllocationFailureForTheTableIsReported) {
    PdfWriter w = TwoPages();
    TableReader r(w.Build());
    ASSERT_EQ(r.offset, w.XrefOffset());
    ASSERT_EQ(r.trailer.type, static_cast<uint32_t>(PDF_DICTIONARY));
    EXPECT_NE(r.ReadFailingAfter(0), 0);
}

TEST(ReadRefTable, TableThatCannotGrowFailsWithTheMemoryStatus) {
    // Size 1 makes the first subsection grow the table; every allocation
    // failure in turn must give a memory status, never "no table".
    PdfWriter w = TwoPages();
    std::string file = w.Build();
    file.replace(file.rfind("/Size 9"), 7, "/Size 1");
    TableReader r(file);
    ASSERT_EQ(r.offset, w.XrefOffset());
    PdfStatus status = -1;
    for (int32_t k = 0; k < 64 && status != 0; ++k) {
        SCOPED_TRACE(k);
        status = r.ReadFailingAfter(k);
        if (status != 0) {
            EXPECT_TRUE(status == 30 || status == 13) << status;
        }
        DestroyList(&r.proc->res.xref, r.proc);
    }
    EXPECT_EQ(status, 0);
}

}  // namespace
