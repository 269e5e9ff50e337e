// Saved positions and fonts: the document data a host saves carries font
// records whose widths are named by block number, never by pointer, so a
// restore after later pages' fonts were read reads on with the right widths.
#include <gtest/gtest.h>

#include <algorithm>

#include "filters/pdf/lifecycle/doc_records.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

std::vector<std::string> ContentAfter(const std::vector<std::string>& lines, size_t from,
                                      size_t to) {
    std::vector<std::string> out;
    for (size_t i = from; i < to; ++i)
        if (lines[i].find("\"call\": \"SODeclareFont") == std::string::npos)
            out.push_back(lines[i]);
    return out;
}

TEST(FontSavedPosition, RestoreAfterLaterPagesReadsOnWithTheSameWidths) {
    FontDoc doc;
    const char* names[] = {"Courier", "Helvetica", "Times-Roman", "Symbol"};
    for (int i = 0; i < 4; ++i) {
        std::string f = "F" + std::to_string(i);
        doc.Font(f, std::to_string(20 + i) + " 0 R")
            .Object(20 + i, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + names[i] +
                                " /FirstChar 65 /LastChar 66 /Widths [" +
                                std::to_string(300 + 100 * i) + " 250] >>");
    }
    for (int i = 0; i < 4; ++i) {
        std::string f = "/F" + std::to_string(i);
        // Two text objects per page, so a position can be saved inside it;
        // the run cut after 16 characters shows the widths in use.
        doc.Page(
            "BT " + f + " 10 Tf 10 700 Td (AB) Tj ET BT 10 600 Td (AAAAAAAAAAAAAAAAAAAA) Tj ET",
            "<< " + f + " " + std::to_string(20 + i) + " 0 R >>");
    }
    for (int k : {1, 2, 4, 6}) {
        SCOPED_TRACE(k);
        kord::DriveOptions o;
        o.yield_at_objects = true;
        o.replay = k;
        kord::DriveResult r = Drive(doc, o);
        EXPECT_EQ(r.fatal_code, 0);
        const std::string restored = R"({"entry": "restored"})";
        auto mark = std::find(r.lines.begin(), r.lines.end(), restored);
        ASSERT_NE(mark, r.lines.end());
        size_t m = static_cast<size_t>(mark - r.lines.begin());
        int reads = 0;
        size_t after = 0;
        while (after < m &&
               !(r.lines[after].rfind(R"({"entry": "VwStreamRead")", 0) == 0 && ++reads == k))
            ++after;
        ASSERT_LT(after, m);
        EXPECT_EQ(ContentAfter(r.lines, after + 1, m),
                  ContentAfter(r.lines, m + 1, r.lines.size() - 1));
    }
}

TEST(FontSavedPosition, SavedDocumentDataHoldsNoWidthPointer) {
    // The font record's widths are a block number and a few numbers: no
    // field of it can hold a heap address.
    static_assert(sizeof(FontWidthsSimple) == 16 && sizeof(FontWidthsCid) == 12);
    FontRecord r{};
    r.widths.simple.block = 7;
    EXPECT_EQ(r.widths.cid.block, 7u) << "both kinds name their block the same way";
}

}  // namespace
