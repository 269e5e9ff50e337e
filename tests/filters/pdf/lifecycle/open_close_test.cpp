// Opening and closing documents: statuses, the open record, what survives an
// open, releasing everything at close, failures in the middle of an open.
#include <gtest/gtest.h>

#include <string>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;
using lifecycle_test::CallLog;
using lifecycle_test::Doc;

// The content begins and ends a text object without showing anything.
std::string OnePage() {
    return PdfWriter::SimpleDocument(1, "BT ET").Build();
}

// A document whose Pages dictionary and trailer are given.
std::string WithPages(const std::string& pages, const std::string& trailer = "/Root 1 0 R",
                      const std::string& header = "%PDF-1.4\n") {
    // The object numbers are fixed so that callers can refer to them: 1 is the catalog, 2 the
    // given Pages dictionary, 3 a page, 4 an encryption dictionary. Object 4 has an effect only
    // when the trailer names it under /Encrypt.
    PdfWriter w(header);
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, pages);
    w.Object(3, "<< /Type /Page /Parent 2 0 R >>");
    w.Object(4, "<< /Filter /Standard /V 1 /R 2 /O (x) /U (y) /P -4 >>");
    w.Trailer(trailer);
    return w.Build();
}

const std::string kOnePageTree = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// Each row opens one document and gives the expected status and page count. The checks after a
// good open and after a failed one differ: success must be silent and fill the open record,
// failure must report its status once and keep no block.
TEST(VwStreamOpen, StatusesAndOpenRecord) {
    struct Case {
        const char* name;
        std::string bytes;
        int32_t type_id;
        int32_t status;
        uint32_t pages;
    };
    // Count is not taken at its word: 2000000000 with one kid gives 1 page, and -3 gives 0, yet a
    // missing Count fails the open. An Encrypt entry without an ID, or one that is null, leaves
    // the document open as unencrypted; with the short ID "abc" the open fails with
    // PDF_ERR_NO_KEY.
    const Case cases[] = {
        {"pdf", OnePage(), VW_TYPE_PDF, 0, 1},
        {"ai9 read as pdf", OnePage(), VW_TYPE_AI9, 0, 1},
        {"type id in low 16 bits", OnePage(), 0x70000 | VW_TYPE_PDF, 0, 1},
        {"wrong type", OnePage(), 0x0700, PDF_ERR_REPORTED, 0},
        {"no trailer", "%PDF-1.4\nnot a pdf at all\n", VW_TYPE_PDF, PDF_ERR_NO_TRAILER, 0},
        {"empty file", "", VW_TYPE_PDF, PDF_ERR_NO_TRAILER, 0},
        {"count 0", WithPages("<< /Type /Pages /Kids [] /Count 0 >>"), VW_TYPE_PDF, 0, 0},
        {"negative count", WithPages("<< /Type /Pages /Kids [3 0 R] /Count -3 >>"), VW_TYPE_PDF, 0,
         0},
        {"huge count is only a hint",
         WithPages("<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>"), VW_TYPE_PDF, 0, 1},
        {"no root", WithPages(kOnePageTree, "/Info 3 0 R"), VW_TYPE_PDF, PDF_ERR_NOT_FOUND, 0},
        {"no count", WithPages("<< /Type /Pages /Kids [3 0 R] >>"), VW_TYPE_PDF, PDF_ERR_NOT_FOUND,
         0},
        {"encrypted without id", WithPages(kOnePageTree, "/Root 1 0 R /Encrypt 4 0 R"), VW_TYPE_PDF,
         0, 1},
        {"encrypt null", WithPages(kOnePageTree, "/Root 1 0 R /Encrypt null /ID [(a) (a)]"),
         VW_TYPE_PDF, 0, 1},
        {"key cannot be made",
         WithPages(kOnePageTree, "/Root 1 0 R /Encrypt 4 0 R /ID [(abc) (abc)]"), VW_TYPE_PDF,
         PDF_ERR_NO_KEY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.bytes);
        EXPECT_EQ(doc.Open(c.type_id, VW_OPEN_TEXT_ONLY | VW_OPEN_REFUSE_DCT), c.status);
        EXPECT_EQ(doc.proc->res.page_count, c.pages);
        if (c.status == 0) {
            EXPECT_EQ(doc.log.Joined(), "") << "nothing is reported at open";
            // word0 works both ways: it carries the options into the open and comes back as 6, so
            // the options have to be read from the PdfProc afterwards.
            EXPECT_EQ(doc.record.word0, 6u);
            EXPECT_EQ(doc.record.word1, 0x14E40100u);
            EXPECT_STREQ(doc.record.name, "PDF");
            EXPECT_EQ(doc.proc->res.options, VW_OPEN_TEXT_ONLY | VW_OPEN_REFUSE_DCT);
            EXPECT_EQ(doc.proc->res.loaded_fonts_page, uint32_t{PDF_NO_PAGE});
            EXPECT_EQ(doc.proc->res.props_reported, 0);
            EXPECT_EQ(doc.proc->res.encrypted, 0);
        } else {
            EXPECT_EQ(doc.log.Joined(), "fatal " + std::to_string(c.status) + "\n");
            // Looked at before the destructor of Doc closes the document, so the failed open
            // itself must have released its blocks.
            EXPECT_EQ(doc.proc->res.heap.blocks, 0u) << "released before the report";
        }
        // A wrong type id is turned down before the open record is filled in, so word0 still holds
        // the options that were passed.
        if (c.status == PDF_ERR_REPORTED) {
            EXPECT_EQ(doc.record.word0, VW_OPEN_TEXT_ONLY | VW_OPEN_REFUSE_DCT)
                << "record untouched";
        }
    }
}

TEST(VwStreamOpen, HeaderVersion) {
    struct Case {
        std::string header;
        int16_t version;
    };
    // The version is the digit after "1.", and the header is found even behind 300 other bytes.
    // With no %PDF header at all, as in the PostScript line or the empty string, the document
    // still opens and the version is 9.
    for (const Case& c : {Case{"%PDF-1.4\n", 4}, Case{std::string(300, 'j') + "%PDF-1.3\n", 3},
                          Case{"%!PS-Adobe-3.0\n", 9}, Case{"", 9}}) {
        SCOPED_TRACE(c.header);
        Doc doc(WithPages(kOnePageTree, "/Root 1 0 R", c.header));
        ASSERT_EQ(doc.Open(), 0);
        EXPECT_EQ(doc.proc->res.version, c.version);
    }
}

// The host installs its routines and user words before the open, so the open may clear only what
// belongs to a document.
TEST(VwStreamOpen, KeepsRoutinesAndUserWordsAndClearsTheRest) {
    Doc doc(OnePage());
    SORtn routines[SO_ROUTINE_COUNT + 1];
    memcpy(routines, doc.proc->rtns, sizeof routines);
    const VwUser user0 = doc.proc->user[0];
    // Filled with a pattern so that a zero found after the open must have been written by it, and
    // was not simply left over from the allocation.
    memset(doc.proc->doc.bytes, 0x5A, PDF_DOC_DATA_SIZE);
    memset(doc.proc->section.bytes, 0x5A, PDF_SECTION_DATA_SIZE);
    ASSERT_EQ(doc.Open(), 0);
    EXPECT_EQ(memcmp(routines, doc.proc->rtns, sizeof routines), 0);
    EXPECT_EQ(doc.proc->user[0], user0);
    EXPECT_EQ(doc.proc->doc.f.section, 0);
    EXPECT_EQ(doc.proc->doc.f.stream_pos, 0u);
    EXPECT_EQ(doc.proc->section.f.page_index, 0);
}

// The second open comes without a close between. Blocks of the first document that were lost on
// the way would show in the block count when Doc is destroyed.
TEST(VwStreamOpen, ReopeningReleasesThePreviousDocument) {
    Doc doc(PdfWriter::SimpleDocument(3).Build());
    ASSERT_EQ(doc.Open(), 0);
    EXPECT_EQ(doc.proc->res.page_count, 3u);
    ASSERT_EQ(doc.Open(), 0);
    EXPECT_EQ(doc.proc->res.page_count, 3u);
    // A failing reopen leaves nothing behind either.
    EXPECT_EQ(doc.Open(0x1234), PDF_ERR_REPORTED);
    EXPECT_EQ(doc.proc->res.heap.blocks, 0u);
    EXPECT_EQ(doc.proc->res.page_count, 0u);
}

TEST(VwStreamClose, ReleasesEverythingAndIsSafeTwice) {
    Doc doc(PdfWriter::SimpleDocument(2).Build());
    ASSERT_EQ(doc.Open(), 0);
    // Makes sure there is something to release, so the zero after the close means something.
    EXPECT_GT(doc.proc->res.heap.blocks, 0u);
    VwStreamClose(&doc.file->io, doc.proc);
    EXPECT_EQ(doc.proc->res.heap.blocks, 0u);
    EXPECT_EQ(doc.proc->res.page_count, 0u);
    // The pointer is cleared along with the release, so the second close finds nothing to free
    // again.
    EXPECT_EQ(doc.proc->res.xref.block, nullptr);
    VwStreamClose(&doc.file->io, doc.proc);
    // The block can open a document again after a close.
    EXPECT_EQ(doc.Open(), 0);
    EXPECT_EQ(doc.proc->res.page_count, 2u);
}

TEST(VwStreamClose, ClosesTheOpenContentStream) {
    Doc doc(PdfWriter::SimpleDocument(1, "0 0 m 10 10 l S").Build());
    ASSERT_EQ(doc.Open(), 0);
    ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
    EXPECT_NE(doc.proc->res.content.top, nullptr);
    // One is the document's file, the other the object opened on it to read the page's content.
    EXPECT_EQ(doc.live_files, 2);
    VwStreamClose(&doc.file->io, doc.proc);
    EXPECT_EQ(doc.live_files, 1) << "the document's own file stays open";
    EXPECT_EQ(doc.proc->res.content.top, nullptr);
}

// Works without the Doc helper, whose destructor closes the document before freeing and would hide
// a leak in VwFreeProc. A content stream is left open too, so both heap blocks and a host object
// have to be released.
TEST(VwFreeProc, ReleasesADocumentThatWasNotClosed) {
    int live = 0;
    auto* file = lifecycle_test::MemFile::Make(PdfWriter::SimpleDocument(2).Build(), &live);
    PdfProc* proc = VwAllocProc();
    VwOpenRecord record{};
    ASSERT_EQ(VwStreamOpen(&file->io, VW_TYPE_PDF, 0, &record, proc), 0);
    ASSERT_EQ(OpenPageStreamN(1, 0, proc), 0);
    VwFreeProc(proc);  // no close: ASan reports a leak if anything is left
    EXPECT_EQ(live, 1);
    lifecycle_test::MemFile::Close(&file->io);
}

// Every allocation of an open failing in turn: the open reports a status or
// succeeds, and close leaves no block and no host object behind.
TEST(VwStreamOpen, AllocationFailureAtEveryStep) {
    const std::string bytes = PdfWriter::SimpleDocument(3, "BT ET").Build();
    bool opened = false;
    int32_t n = 0;
    // Each round takes a new document and lets the open fail one allocation later than the round
    // before, until n is large enough for it to succeed. The limit of 2000 ends the loop if that
    // never happens, and the check of opened then fails.
    for (; n < 2000 && !opened; ++n) {
        SCOPED_TRACE(n);
        Doc doc(bytes);
        // Set after Doc has made its PdfProc, so the allocation of the PdfProc itself is not among
        // those that fail.
        PdfHeapFailAfter(doc.proc, n);
        const int32_t status = doc.Open();
        opened = status == 0;
        if (!opened) {
            EXPECT_NE(doc.log.lines.size(), 0u) << "a failure is reported";
            EXPECT_EQ(doc.proc->res.heap.blocks, 0u);
        } else {
            EXPECT_EQ(doc.proc->res.page_count, 3u);
        }
    }
    EXPECT_TRUE(opened);
    // n has been raised once more after the successful round: a success at 14 leaves 15 here. More
    // than 10 therefore means at least ten failing rounds came before.
    EXPECT_GT(n, 10) << "the open makes a good number of allocations";
}

// The host abandons the call (UTBailOut) from inside its fatal-error routine;
// the document is then closed and freed as usual.
TEST(VwStreamOpen, BailOutFromTheHostThenCloseAndFree) {
    Doc doc(WithPages(kOnePageTree, "/Root 1 0 R /Encrypt 4 0 R /ID [(abc) (abc)]"));
    // The log calls this after storing the line, from inside the fatal-error routine, so the
    // exception passes through the filter's open on its way to the test. What remains is then
    // checked by the destructor of Doc, which closes, counts the blocks and frees.
    doc.log.on_call = [](const std::string& line) {
        if (line.rfind("fatal", 0) == 0) UTBailOut(270);
    };
    try {
        doc.Open();
        FAIL() << "the bail-out did not reach the host";
    } catch (const kord::BailOut& bail) {
        EXPECT_EQ(bail.code, 270);
    }
}

}  // namespace

namespace {

// A Pages dictionary with Count 0 opens; the first read reports 136 and ends
// the document.
TEST(VwStreamOpen, NoPagesIsReportedAtTheFirstRead) {
    Doc doc(WithPages("<< /Type /Pages /Kids [] /Count 0 >>"));
    ASSERT_EQ(doc.Open(), 0);
    EXPECT_EQ(VwStreamSection(&doc.file->io, doc.proc), 0);
    // The status is not looked at; what the host sees is the log, where the fatal code comes first
    // and the break of kind 2 then ends the document.
    VwStreamRead(&doc.file->io, doc.proc);
    EXPECT_EQ(doc.log.Joined(), "fatal 136\nbreak 2 0\n");
}

// A refused decoder abandons the read call through UTBailOut in the middle of
// opening the page's content stream; close still releases everything.
TEST(VwStreamClose, AfterABailOutInsideARead) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    // Object 4 is the page's content in the one-page document, so this gives that content a filter
    // the open options refuse. The data is never decoded.
    w.Stream(4, "/Filter /LZWDecode", "xxxx");
    Doc doc(w.Build());
    // The open succeeds because the content's decoder is needed only once the page is read.
    ASSERT_EQ(doc.Open(VW_TYPE_PDF, VW_OPEN_REFUSE_LZW), 0);
    ASSERT_EQ(VwStreamSection(&doc.file->io, doc.proc), 0);
    try {
        VwStreamRead(&doc.file->io, doc.proc);
        FAIL() << "the refused decoder did not abandon the call";
    } catch (const kord::BailOut& bail) {
        EXPECT_EQ(bail.code, PDF_ERR_REFUSED_DECODER);
    }
    // The exception left the read with blocks still held, so the zero after the close is the work
    // of VwStreamClose.
    EXPECT_GT(doc.proc->res.heap.blocks, 0u);
    VwStreamClose(&doc.file->io, doc.proc);
    EXPECT_EQ(doc.live_files, 1);
    EXPECT_EQ(doc.proc->res.heap.blocks, 0u);
}

}  // namespace
