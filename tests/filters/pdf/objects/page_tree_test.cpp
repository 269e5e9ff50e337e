// Flattening the page tree, its loop and depth guards, and the attributes of
// a page read into the section data.
#include "filters/pdf/lifecycle/doc_records.h"
#include "tests/filters/pdf/objects/xref_fixture.h"

namespace {

using xref_test::ExpectOpenStatuses;
using xref_test::OpenCase;
using xref_test::OpenDoc;
using xref_test::PdfWriter;

// A writer holding the catalog, object 1, whose page tree is rooted at
// object 2, and the trailer that names it; the tree's objects are added.
PdfWriter TreeWriter() {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Trailer("/Root 1 0 R");
    return w;
}

// Object number of page list entry i.
uint32_t PageNumber(OpenDoc& doc, uint32_t i) {
    // The list holds references rather than page dictionaries, which is why the number is read
    // from value.ref. The index is not checked here, so i must be below res.page_count.
    LockList(&doc.proc->res.pages);
    return static_cast<PDFObj*>(doc.proc->res.pages.data)[i].value.ref.number;
}

// A node without a Type is classed by its Kids: object 4 has them and is descended into, object 13
// has none and becomes a page itself. Kids are followed depth first, so the pages under 3 come out
// before 13, the sibling listed after it.
TEST(ParsePagesSubTree, FlattensNestedTreeInDocumentOrder) {
    PdfWriter w = TreeWriter();
    // 2: [10, 3(Pages: 11, 4(no Type, Kids: 12)), 13 (no Type, no Kids)]
    w.Object(2, "<< /Type /Pages /Kids [10 0 R 3 0 R 13 0 R] /Count 9 >>");
    // This node has no Count at all, and its pages are still found.
    w.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 4 0 R] >>");
    w.Object(4, "<< /Parent 3 0 R /Kids [12 0 R] >>");
    // All three name object 2 as Parent although 11 hangs below 3 and 12 below 4. The walk goes by
    // Kids alone, so the mismatch must not matter.
    for (int p : {10, 11, 12}) w.Object(p, "<< /Type /Page /Parent 2 0 R >>");
    w.Object(13, "<< /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    // Count 9 is only a capacity hint.
    ASSERT_EQ(doc.proc->res.page_count, 4u);
    const uint32_t expected[] = {10, 11, 12, 13};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(PageNumber(doc, i), expected[i]) << i;
    PDFObj page{};
    // Index 4 is one past the last of the four pages and gives status 15. The same record is used
    // again on the next line without being freed.
    EXPECT_EQ(GetPageObj(&page, 4, doc.proc), 15);
    EXPECT_EQ(GetPageObj(&page, 3, doc.proc), 0);
    // GetPageObj hands back the page's dictionary, not the reference kept in the list. The caller
    // owns that record and has to free it.
    EXPECT_EQ(page.type, static_cast<uint32_t>(PDF_DICTIONARY));
    FreePDFObj(&page, doc.proc);
}

// Documents whose page trees are hostile: each must fail with a status,
// quickly and without exhausting the stack or memory.
TEST(ParsePagesSubTree, LoopsDepthAndSharedSubtreesAreRefused) {
    // Each case gives a label, the file's bytes and the status that opening it must return. Loops,
    // excess depth and a wrong Type expect 4100; a missing Kids array or a kid that cannot be
    // found expects 15.
    std::vector<OpenCase> cases;
    {
        PdfWriter w = TreeWriter();
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        // The valid page 4 is listed before the link back to 2. A page already found must not turn
        // the loop into a successful open.
        w.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R] >>");
        w.Object(4, "<< /Type /Page /Parent 3 0 R >>");
        cases.push_back({"kid is an ancestor", w.Build(), 4100});
    }
    {
        PdfWriter w = TreeWriter();
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        // The shortest loop. The explicit Type /Pages decides the outcome here: the same
        // self-reference without a Type is accepted as a page in
        // KidWithoutTypeThatLoopsIsTakenAsAPage.
        w.Object(3, "<< /Type /Pages /Kids [3 0 R] >>");
        cases.push_back({"node is its own kid", w.Build(), 4100});
    }
    {
        // A chain of 600 Pages nodes.
        PdfWriter w = TreeWriter();
        // Objects 2 to 601 each list only the next one. No object repeats on the way down, so a
        // check for loops would never stop this walk; a limit on depth has to.
        for (int i = 2; i < 602; ++i)
            w.Object(i, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(i + 1) + " 0 R] >>");
        w.Object(602, "<< /Type /Page >>");
        cases.push_back({"tree too deep", w.Build(), 4100});
    }
    {
        // Each node lists the next one twice: 2^40 pages without a bound.
        PdfWriter w = TreeWriter();
        // Objects 2 to 41 form 40 levels and each level doubles the number of paths. No node is
        // its own ancestor and the chain is far shorter than the 600 above, so the total work has
        // to be bounded as well.
        for (int i = 2; i < 42; ++i) {
            std::string next = std::to_string(i + 1) + " 0 R ";
            w.Object(i, "<< /Type /Pages /Count 1 /Kids [" + next + next + "] >>");
        }
        w.Object(42, "<< /Type /Page >>");
        cases.push_back({"shared subtree", w.Build(), 4100});
    }
    {
        PdfWriter w = PdfWriter::SimpleDocument(1);
        // A Type that is present but is neither Page nor Pages fails the open, while a missing
        // Type is tolerated.
        w.Object(3, "<< /Type /Font >>");
        cases.push_back({"kid of another type", w.Build(), 4100});
    }
    {
        PdfWriter w = PdfWriter::SimpleDocument(1);
        // Object 3 is a good page, yet the unresolvable 99 after it fails the whole open instead
        // of being skipped.
        w.Object(2, "<< /Type /Pages /Kids [3 0 R 99 0 R] /Count 2 >>");
        cases.push_back({"kid that does not resolve", w.Build(), 15});
    }
    {
        PdfWriter w = PdfWriter::SimpleDocument(1);
        // With Type /Pages the missing Kids is an error. Object 13 in the first test also lacks
        // Kids, but has no Type and so counts as a page.
        w.Object(2, "<< /Type /Pages /Count 1 >>");
        cases.push_back({"Pages without Kids", w.Build(), 15});
    }
    ExpectOpenStatuses(cases);
}

// Descending into object 3 meets object 3 again. Since it never claimed to be a Pages node, it is
// kept as one page and the open succeeds.
TEST(ParsePagesSubTree, KidWithoutTypeThatLoopsIsTakenAsAPage) {
    PdfWriter w = TreeWriter();
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3, "<< /Kids [3 0 R] >>");
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.page_count, 1u);
    EXPECT_EQ(PageNumber(doc, 0), 3u);
}

using Box = std::vector<int32_t>;
// Boxes are left, bottom, right, top. The portrait box is also what a page gets when neither it
// nor its parent has a MediaBox.
const Box kPortrait = {0, 0, 612, 792};
const Box kLandscape = {0, 0, 792, 612};

// The translation and angle sent with the page's transform attribute.
struct Transform {
    // The offsets are unsigned because a box may span the whole 32-bit range: from -2147483648 to
    // 2147483647 the width is 4294967295, which is 0xFFFFFFFF and does not fit an int32_t.
    uint32_t x_offset, y_offset;
    // Tenths of a degree with the sign reversed, so a rotation of 90 is sent as -900.
    int32_t angle;
};

// When status is not 0, the fields after it are not compared.
struct PageCase {
    const char* what;
    std::string page_entries;  // page 3's dictionary entries
    std::string parent_entries;
    int32_t status;
    // The CropBox if there is one, otherwise the media box, with width and height exchanged for a
    // rotation of 90 or 270. The media box below is never exchanged.
    Box page_box;
    Box media_box;
    // Negative angles are brought above zero by adding full turns, so -90 becomes 270. Since -360
    // becomes 360 and not 0, code using this must accept 360.
    int16_t rotation;
    int16_t streams;
    Transform transform;
};

// The offsets follow from the page box. At 180 they are its width and height: a CropBox of 10 10
// 500 800 gives 490 and 790. At 90 only y is set, to 612, and at 270 only x, to 792. Reals round
// to the nearest integer with halves away from zero, so -0.5 becomes -1, and reversed corners are
// put in order.
TEST(GetPageInfo, BoxesRotationAndContents) {
    // clang-format off
    const std::vector<PageCase> cases = {
        {"no boxes anywhere", "/Contents 4 0 R", "", 0, kPortrait, kPortrait, 0, 1, {0, 0, 0}},
        {"inherited from the parent", "",
         "/MediaBox [0 0 595.3 841.9] /CropBox [10 10 500 800] /Rotate 180",
         0, {10, 10, 500, 800}, {0, 0, 595, 842}, 180, 0, {490, 790, -1800}},
        {"rotate 90", "/Rotate 90", "/MediaBox [0 0 612 792]",
         0, kLandscape, kPortrait, 90, 0, {0, 612, -900}},
        {"rotate -90 is 270", "/Rotate -90", "/MediaBox [0 0 612 792]",
         0, kLandscape, kPortrait, 270, 0, {792, 0, -2700}},
        {"rotate -360", "/Rotate -360", "", 0, kPortrait, kPortrait, 360, 0, {0, 0, -3600}},
        {"rotate 45 keeps the box", "/Rotate 45", "", 0, kPortrait, kPortrait, 45, 0, {0, 0, -450}},
        {"reversed real box", "/MediaBox [612.4 791.6 0 -0.5]", "",
         0, {0, -1, 612, 792}, {0, -1, 612, 792}, 0, 0, {0, 0, 0}},
        {"box over the whole 32-bit range", "/MediaBox [-2147483648 0 2147483647 792] /Rotate 180",
         "", 0, {INT32_MIN, 0, INT32_MAX, 792}, {INT32_MIN, 0, INT32_MAX, 792}, 180, 0,
         {0xFFFFFFFFu, 792, -1800}},
        {"Rotate not an integer", "/Rotate (90)", "", 0, kPortrait, kPortrait, 0, 0, {0, 0, 0}},
        {"Contents array of three", "/Contents [4 0 R 4 0 R 4 0 R]", "",
         0, kPortrait, kPortrait, 0, 3, {0, 0, 0}},
        {"Contents empty array", "/Contents []", "", 4100, {}, {}, 0, 0, {}},
        {"Contents array first unresolvable", "/Contents [77 0 R]", "", 15, {}, {}, 0, 0, {}},
        {"CropBox with three numbers", "/CropBox [0 0 5]", "", 4100, {}, {}, 0, 0, {}},
    };
    // clang-format on
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        PdfWriter w = TreeWriter();
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + c.parent_entries + " >>");
        w.Object(3, "<< /Type /Page /Parent 2 0 R " + c.page_entries + " >>");
        // Written in every case, though only some pages refer to it; a page without Contents must
        // report no streams.
        w.Stream(4, "", "BT ET");
        OpenDoc doc(w.Build());
        // Opening succeeds even for the cases with bad Contents or a bad CropBox. Those entries
        // only matter once GetPageInfo reads the page.
        ASSERT_EQ(doc.status, 0);
        doc.proc->doc.f.section = 0;
        // Any value but 0 would do: it lets the check below show that GetPageInfo sets the index
        // back to the first stream.
        doc.proc->doc.f.stream_index = 5;
        EXPECT_EQ(GetPageInfo(0, doc.proc), c.status);
        if (c.status != 0) continue;
        const PdfSectionData& s = doc.proc->section.f;
        EXPECT_EQ(std::vector<int32_t>(s.page_box, s.page_box + 4), c.page_box);
        EXPECT_EQ(std::vector<int32_t>(s.media_box, s.media_box + 4), c.media_box);
        EXPECT_EQ(s.rotation, c.rotation);
        EXPECT_EQ(s.stream_count, c.streams);
        EXPECT_EQ(doc.proc->doc.f.stream_index, 0);
        ASSERT_EQ(doc.attributes.size(), 1u);
        EXPECT_EQ(doc.attributes[0].item, 265u);
        // Only words 4, 5 and 10 depend on the page: the two offsets and the angle. The others are
        // the same in every case.
        const std::vector<uint32_t> expected = {1,
                                                62,
                                                0,
                                                0,
                                                c.transform.x_offset,
                                                c.transform.y_offset,
                                                0x10001,
                                                0x10001,
                                                1,
                                                1,
                                                static_cast<uint32_t>(c.transform.angle)};
        EXPECT_EQ(doc.attributes[0].words, expected);
    }
}

// With VW_OPEN_TEXT_ONLY the page is still read into the section data, but no attribute goes to
// the host.
TEST(GetPageInfo, TextOnlySendsNoTransformAndSectionNumberIsRecorded) {
    PdfWriter w = PdfWriter::SimpleDocument(3, "BT ET");
    OpenDoc doc(w.Build(), VW_OPEN_TEXT_ONLY);
    ASSERT_EQ(doc.status, 0);
    doc.proc->doc.f.section = 2;
    EXPECT_EQ(GetPageInfo(2, doc.proc), 0);
    EXPECT_TRUE(doc.attributes.empty());
    EXPECT_EQ(doc.proc->section.f.page_index, 2);
    EXPECT_EQ(doc.proc->section.f.stream_count, 1);
    // Three pages have indexes 0 to 2, so 3 is the first one out of range and gets the same status
    // as from GetPageObj.
    EXPECT_EQ(GetPageInfo(3, doc.proc), 15);
}

}  // namespace
