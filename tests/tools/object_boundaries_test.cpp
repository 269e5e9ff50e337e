// Object boundaries of text objects: every finished text object gives one
// boundary break, a host that stops at each of them and calls again sees the
// same content calls as one that never stops, and a position saved at a
// boundary reads on to the same calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/driver/driver.h"
#include "tests/support/commands.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/real_documents.h"
#include "tests/support/replay_passes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kord::test::PdfWriter;

// rfind with position 0 can only match at the start of the line, so this is a prefix test, and a
// line that merely mentions "entry" further on still counts as content.
bool IsEntry(const std::string& line) {
    return line.rfind(R"({"entry")", 0) == 0;
}

// Keeps the order of the remaining lines. Entry lines have to go because a host that stops at
// boundaries makes more calls into the filter, and their number would differ even where the
// content is the same.
std::vector<std::string> ContentCalls(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (!IsEntry(l)) out.push_back(l);
    return out;
}

// Counts lines, not occurrences: a line holding the pattern twice adds one. The patterns passed
// for numbers end in a comma so that 11 does not also match 110.
size_t Count(const std::vector<std::string>& lines, const std::string& what) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(what) != std::string::npos;
    }));
}

// Yields at every boundary: the content calls are those of a plain read,
// and each boundary cost one read call.
void CheckYieldChangesNothing(const kord::DriveResult& plain, const kord::DriveResult& yielded) {
    EXPECT_EQ(yielded.reached_end, plain.reached_end);
    EXPECT_EQ(ContentCalls(yielded.lines), ContentCalls(plain.lines));
    // Counted in the plain run, where no boundary stops the read. For TextObjects() that is 2 path
    // breaks and 8 text breaks, so the yielding run must make exactly 10 read calls more than the
    // plain one.
    size_t boundaries = Count(plain.lines, R"("kind": 10,)") + Count(plain.lines, R"("kind": 11,)");
    EXPECT_EQ(static_cast<size_t>(yielded.read_calls), plain.read_calls + boundaries);
}

// The first pass after the K-th read call against the pass after the restore.
void CheckReplay(const kord::DriveResult& r, int k) {
    auto passes = kord::test::ReplayPasses(r.lines, k);
    // Without this stop an empty result would be dereferenced below. ASSERT leaves only this
    // function, so a caller's loop goes on to its next position.
    ASSERT_TRUE(passes.has_value()) << "replay " << k;
    EXPECT_EQ(passes->first, passes->second) << "replay " << k;
}

// Two pages with the same content, chosen for its edge cases: a text object with two lines, an
// empty BT ET, one inside q and Q, and a path between text objects.
std::string TextObjects() {
    PdfWriter w =
        PdfWriter::SimpleDocument(2,
                                  "BT /F1 12 Tf 72 700 Td (One) Tj ET\n"
                                  "0 0 m 100 100 l S\n"
                                  "BT /F1 12 Tf 72 680 Td (Two) Tj 0 -14 Td (lines) Tj ET\n"
                                  "BT ET\n"
                                  "q BT /F1 10 Tf 1 0 0 1 72 600 Tm (Three) Tj ET Q\n",
                                  "/Resources << /Font << /F1 100 0 R >> >>");
    w.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return w.Build();
}

TEST(ObjectBoundaries, EveryTextObjectEndsWithOneBoundary) {
    std::string pdf = TextObjects();
    kord::DriveResult plain = kord::DriveBytes(pdf, {});
    ASSERT_TRUE(plain.reached_end);
    size_t text = Count(plain.lines, R"("kind": 11,)");
    if (Count(plain.lines, R"("call": "SOEmitChar")") == 0)
        GTEST_SKIP() << "the text operators do not deliver text yet";
    // Per page these are One, Two with its second line, the empty pair and Three: 4 on each page,
    // 8 in all. The second Td and Tj add no break, and the empty pair still gives one.
    EXPECT_EQ(text, 8u) << "four text objects on each of two pages";
    EXPECT_EQ(Count(plain.lines, R"("kind": 10,)"), 2u) << "one path per page";

    kord::DriveOptions o;
    o.yield_at_objects = true;
    CheckYieldChangesNothing(plain, kord::DriveBytes(pdf, o));
    // The yielding run makes at least ten read calls, one for each boundary, so all four positions
    // lie within the document.
    for (int k : {1, 2, 4, 7}) {
        o.replay = k;
        CheckReplay(kord::DriveBytes(pdf, o), k);
    }
}

TEST(ObjectBoundaries, LabelsOpenAtTheEndOfAPageAreClosed) {
    // The content has no ET, so the page ends inside its text object. With two pages the first
    // such end is followed by another page, and the last by the end of the document.
    for (int pages : {1, 2}) {
        PdfWriter w = PdfWriter::SimpleDocument(pages, "BT /F1 12 Tf 72 700 Td (Open) Tj",
                                                "/Resources << /Font << /F1 100 0 R >> >>");
        w.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        kord::DriveResult r = kord::DriveBytes(w.Build(), {});
        ASSERT_TRUE(r.reached_end);
        EXPECT_EQ(Count(r.lines, R"("item": 1024,)"), Count(r.lines, R"("item": 1025,)"))
            << pages << " pages";
        // Searching from the back finds the last matching line.
        auto last_close = std::find_if(r.lines.rbegin(), r.lines.rend(), [](const std::string& l) {
            return l.find(R"("item": 1025,)") != std::string::npos;
        });
        auto end = std::find_if(r.lines.rbegin(), r.lines.rend(), [](const std::string& l) {
            return l.find(R"("kind": 2,)") != std::string::npos;
        });
        // Distances are measured from the end of the trace, so the larger one is the earlier line:
        // a close 3 lines from the end and an end line at 0 give 3 > 0.
        EXPECT_GT(last_close - r.lines.rbegin(), end - r.lines.rbegin()) << "closed before the end";
    }
}

TEST(ObjectBoundaries, RealDocumentsReadAlikeWithAndWithoutStops) {
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("qpdf"), "qpdf is not installed");
    using kord::test::RealDocumentAt;
    const std::vector<const kord::test::RealDocument*> docs = {
        &RealDocumentAt("/usr/share/doc/bzip2/manual.pdf.gz"),
        &RealDocumentAt("/usr/share/doc/libtasn1-doc/libtasn1.pdf"),
        &RealDocumentAt("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"),
    };
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    kord::test::TempDir dir("kord_boundaries");
    for (const kord::test::RealDocument* doc : docs) {
        fs::path plain_pdf = kord::test::UnpackRealDocument(*doc, dir.path(), "src-");
        ASSERT_FALSE(plain_pdf.empty()) << doc->path;
        fs::path file = kord::test::QpdfRewrite(plain_pdf, dir / "doc.pdf");
        ASSERT_FALSE(file.empty()) << doc->path;
        SCOPED_TRACE(doc->path);
        kord::DriveOptions base;
        base.no_images = true;
        base.last_page = 12;
        kord::DriveResult plain = kord::DriveFile(file.string(), base);
        // Copied from base so that both runs skip images and stop after the same page; otherwise
        // their calls could not be compared.
        kord::DriveOptions o = base;
        o.yield_at_objects = true;
        CheckYieldChangesNothing(plain, kord::DriveFile(file.string(), o));
        // The yielding stays on for the replay, so the 25th read call counts the calls made after
        // boundary stops too.
        o.replay = 25;
        CheckReplay(kord::DriveFile(file.string(), o), 25);
    }
}

}  // namespace
