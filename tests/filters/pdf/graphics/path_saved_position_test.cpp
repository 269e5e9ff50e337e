// Saved positions and paths: the path's runs live in the document's
// resources, never in the document data a host saves, and no run outlives a
// read call; so restoring old data after later reading freed those blocks
// reads on safely (run under ASan), and a replay from any read call repeats
// the original calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"
#include "tests/support/pdf_writer.h"

namespace {

using lifecycle_test::AsSo;
using lifecycle_test::Doc;
using lifecycle_test::LogOf;

// Pages whose read calls end with a path open: at an object boundary inside
// a path, at the page's end and at a Q that ends the document.
std::string OpenPathDocument() {
    kord::test::PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    w.Stream(4, "",
             "0 0 m 5 5 l 9 9 l S 1 1 m 2 2 l 3 3 l BT ET 4 4 l f q 0 0 9 9 re W n Q "
             "0 0 m 1 1 l 7 7 m 8 8 l");
    w.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    w.Stream(6, "", "0 0 m 1 1 l S 3 3 m 4 4 5 5 6 6 c Q 7 7 l S");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

int32_t YieldingBreak(uint32_t kind, uint32_t arg, VwUser u, VwUser) {
    LogOf(u)->Add("break %u %u", kind, arg);
    return kind == SO_BREAK_OBJECT_PATH || kind == SO_BREAK_OBJECT_TEXT;
}

using Data = std::array<uint8_t, PDF_DOC_DATA_SIZE>;

TEST(PathSavedPosition, NoPathBlockOutlivesAReadCall) {
    Doc doc(OpenPathDocument());
    VwSetSoRtn(SO_EMIT_BREAK, AsSo(&YieldingBreak), doc.proc);
    ASSERT_EQ(doc.Open(), 0);
    std::vector<Data> saved;
    std::vector<std::array<uint8_t, PDF_SECTION_DATA_SIZE>> sections;
    for (int section = 0; section < 2; ++section) {
        ASSERT_EQ(VwStreamSection(&doc.file->io, doc.proc), 0);
        uint32_t blocks_at_start = doc.proc->res.heap.blocks;
        for (int reads = 0; reads < 50; ++reads) {
            doc.log.lines.clear();
            VwStreamRead(&doc.file->io, doc.proc);
            const HandleArray& paths = doc.proc->res.path_list;
            EXPECT_EQ(paths.block, nullptr);
            EXPECT_EQ(paths.count, 0u);
            EXPECT_EQ(doc.proc->doc.f.shape.work.path_list.block, nullptr)
                << "the document data holds no path block";
            EXPECT_LE(doc.proc->res.heap.blocks, blocks_at_start) << "run blocks left";
            Data d;
            VwGetData(d.data(), doc.proc);
            saved.push_back(d);
            sections.emplace_back();
            VwGetSectionData(sections.back().data(), doc.proc);
            bool ended = std::any_of(doc.log.lines.begin(), doc.log.lines.end(),
                                     [](auto& l) { return l == "break 3 0" || l == "break 2 0"; });
            if (ended) break;
        }
    }
    ASSERT_GE(saved.size(), 4u);
    // Every saved position, restored after all later reading, reads on to its
    // section's end.
    for (size_t i = 0; i < saved.size(); ++i) {
        VwSetData(saved[i].data(), doc.proc);
        VwSetSectionData(sections[i].data(), doc.proc);
        for (int reads = 0; reads < 50; ++reads) {
            doc.log.lines.clear();
            VwStreamRead(&doc.file->io, doc.proc);
            if (doc.log.lines.empty() || doc.log.lines.back() == "break 3 0" ||
                doc.log.lines.back() == "break 2 0")
                break;
        }
        EXPECT_EQ(doc.proc->res.path_list.block, nullptr) << i;
    }
}

// The calls of the second pass equal those after read call K of the first.
TEST(PathSavedPosition, ReplayFromEveryReadCallRepeatsTheCalls) {
    std::string pdf = kord::test::PdfWriter::SimpleDocument(
                          2,
                          "q 0 0 100 100 re W n 1 0 0 1 5 5 cm 0 0 m 10 0 l 10 10 l h f "
                          "q 2 0 0 2 0 0 cm 0 0 5 5 re W* n 0 0 m 1 1 2 2 3 3 c S Q "
                          "3 w 1 J [2 1] 0 d 0 0 m 50 50 l S Q 0 0 1 1 re B*")
                          .Build();
    kord::DriveOptions o;
    o.yield_at_objects = true;
    kord::DriveResult plain = kord::DriveBytes(pdf, o);
    ASSERT_TRUE(plain.reached_end);
    ASSERT_GT(plain.read_calls, 8);
    for (int k = 1; k < plain.read_calls; ++k) {
        o.replay = k;
        kord::DriveResult r = kord::DriveBytes(pdf, o);
        auto restored = std::find(r.lines.begin(), r.lines.end(), R"({"entry": "restored"})");
        ASSERT_NE(restored, r.lines.end()) << k;
        int reads = 0;
        auto after_k = r.lines.begin();
        for (; after_k != restored; ++after_k)
            if (after_k->rfind(R"({"entry": "VwStreamRead")", 0) == 0 && ++reads == k) break;
        std::vector<std::string> first(after_k + 1, restored),
            second(restored + 1, r.lines.end() - 1);
        EXPECT_EQ(first, second) << "replay " << k;
    }
}

}  // namespace
