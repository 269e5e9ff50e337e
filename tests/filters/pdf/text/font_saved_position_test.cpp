// Saved positions and fonts: the document data a host saves carries font
// records whose widths are named by block number, never by pointer, so a
// restore after later pages' fonts were read reads on with the right widths;
// the fonts' CMaps and Differences maps are kept by font, outside the saved
// data, so a restore in the middle of font switches reads on with each
// font's own tables.
#include <gtest/gtest.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "tests/filters/pdf/text/fonts_fixture.h"
#include "tests/support/replay_passes.h"

namespace {

using namespace fonts_test;

// Drives the document with a position saved after read call k and restored
// at the end: the run, and whether the content read after the restore is
// what was read after the save.
kord::DriveResult DriveReplayed(FontDoc& doc, int k) {
    kord::DriveOptions o;
    o.yield_at_objects = true;
    o.replay = k;
    kord::DriveResult r = Drive(doc, o);
    EXPECT_EQ(r.fatal_code, 0);
    auto passes = kord::test::ReplayPasses(r.lines, k);
    EXPECT_TRUE(passes);
    if (passes) {
        EXPECT_EQ(passes->first, passes->second);
    }
    return r;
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
        DriveReplayed(doc, k);
    }
}

TEST(FontSavedPosition, RestoreAmidFontSwitchesReadsOnWithEachFontsTables) {
    FontDoc doc;
    AddSwitchingFonts(doc);
    const std::string words = "/F1 10 Tf (a) Tj /F2 10 Tf (a) Tj /F3 10 Tf (a) Tj ";
    for (int page = 0; page < 3; ++page)
        doc.Page("BT 10 700 Td " + words + "ET BT 10 600 Td " + words + words + "ET");
    for (int k : {1, 2, 4}) {
        SCOPED_TRACE(k);
        std::vector<long> chars = Chars(DriveReplayed(doc, k));
        const std::vector<long> each{'X', 'Y', 196};
        ASSERT_GE(chars.size(), 3u);
        EXPECT_EQ(std::vector<long>(chars.end() - 3, chars.end()), each);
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
