// Font resources and records: names, types, slots, the font cache and the
// declared-font table, as the host sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "filters/pdf/text/text.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

// The name goes through several steps that depend on the type. "ABCDEF+Helvetica-BoldOblique"
// loses its six-letter subset prefix, then the style after the "-", and Helvetica is replaced by
// Arial. "ABCDE+" has five letters and stays. A Type 0 font keeps "Arial,Bold" whole, while the
// same ending is cut for a CID font. The result has at most 31 characters, which with the
// terminator fills the 32 bytes of out.
TEST(FontNames, BuildFontNameByType) {
    struct Case {
        const char* base;
        uint32_t type;
        const char* name;
    } cases[] = {
        {"ABCDEF+Helvetica-BoldOblique", PDF_FONT_TYPE1, "Arial"},
        {"Arial,BoldItalic", PDF_FONT_TRUETYPE, "Arial"},
        {"Times-Roman", PDF_FONT_TYPE1, "TimesNewRoman"},
        {"Times-Bold", PDF_FONT_TYPE1, "TimesNewRoman"},
        {"Courier", PDF_FONT_TYPE1, "CourierNew"},
        {"Optima-Bold", PDF_FONT_TYPE1, "Optima"},
        {"Optima-", PDF_FONT_TYPE1, "Optima"},
        {"GoudyBold", PDF_FONT_TYPE1, "GoudyBold"},  // no "-" before the word
        {"MinionMM_367_400_", PDF_FONT_MMTYPE1, "Minion"},
        {"ABCDEF+Arial,Bold", PDF_FONT_CID2, "Arial"},
        {"Arial,Bold", PDF_FONT_TYPE0, "Arial,Bold"},
        {"ABCDE+Helvetica", PDF_FONT_TYPE1, "ABCDE+Helvetica"},  // not a subset prefix
        {"AVeryLongFontNameThatGoesOnAndOnPastThirtyOne", PDF_FONT_TRUETYPE,
         "AVeryLongFontNameThatGoesOnAndO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // The name object is put together by hand, without a parser or a document, so the type,
        // the length and one of the two storage forms all have to be set here.
        PDFObj name{};
        name.type = PDF_NAME;
        name.length = static_cast<uint16_t>(strlen(c.base));
        ASSERT_LT(strlen(c.base), sizeof name.inline_storage + 64);
        // Names longer than the inline storage need a block; build one.
        std::string text = c.base;
        // A name that fits with its terminator is copied into the object; a longer one is reached
        // through block. In that case the object only borrows the bytes of text, which must live
        // until BuildFontName has returned.
        name.block = text.size() + 1 > PDF_INLINE_SIZE ? text.data() : nullptr;
        if (!name.block) memcpy(name.inline_storage, text.c_str(), text.size() + 1);
        char out[32];
        EXPECT_EQ(BuildFontName(&name, c.type, out, nullptr), PDF_OK);
        EXPECT_STREQ(out, c.name);
    }
}

// Style bit 0x01 is bold and 0x02 is italic, so 0x03 is both. "Oblique" counts as italic and
// "Demi" as bold. The record is cleared between the calls so that bits set by one name cannot pass
// for the result of the next.
TEST(FontNames, StyleFromNameAndStandardNames) {
    FontRecord r{};
    SetFontNameEffects(&r, "Helvetica-BoldOblique");
    EXPECT_EQ(r.style, 0x03);
    r = {};
    SetFontNameEffects(&r, "Foo-DemiItalic");
    EXPECT_EQ(r.style, 0x03);
    r = {};
    SetFontNameEffects(&r, "Foo-Regular");
    EXPECT_EQ(r.style, 0);

    // The index is looked up by the PDF name of a standard font, with a subset prefix ignored:
    // "ABCDEF+Times-Roman" gives 12. "Arial", the name fonts are declared under, is not in the
    // list and gives -1, as does an empty name.
    EXPECT_EQ(FindBase14Index("Courier"), 0);
    EXPECT_EQ(FindBase14Index("ZapfDingbats"), 13);
    EXPECT_EQ(FindBase14Index("ABCDEF+Times-Roman"), 12);
    EXPECT_EQ(FindBase14Index("Arial"), -1);
    EXPECT_EQ(FindBase14Index(""), -1);

    // This goes the other way from BuildFontName: a declared name and its style bits give a
    // standard PDF name, so Arial with 0x03 becomes Helvetica-BoldOblique. For a name without a
    // standard counterpart the buffer is not written, which the "untouched" text makes visible.
    char out[32] = "untouched";
    r = {};
    strcpy(r.name, "Arial");
    r.style = 0x03;
    ConstructTTAdaptedFontName(&r, out);
    EXPECT_STREQ(out, "Helvetica-BoldOblique");
    strcpy(r.name, "TimesNewRoman");
    r.style = 0x02;
    ConstructTTAdaptedFontName(&r, out);
    EXPECT_STREQ(out, "Times-Italic");
    strcpy(r.name, "Optima");
    strcpy(out, "untouched");
    ConstructTTAdaptedFontName(&r, out);
    EXPECT_STREQ(out, "untouched");
}

// Declaration order and use order are made to differ: the first page uses F2 and the second F1.
// The declarations still come as F1, then F2, and the font ids follow that order, 0x80000000 for
// index 1 and 0x80000001 for index 2.
TEST(FontRecords, SubsetStandardFontIsDeclaredOnceWithItsRecord) {
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Font("F2", "21 0 R")
        .Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica-BoldOblique >>")
        .Object(21, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,BoldItalic >>")
        .Page("BT /F2 12 Tf (x) Tj ET")
        .Page("BT /F1 12 Tf (y) Tj ET");
    kord::DriveResult r = Drive(doc);
    auto declared = Calls(r, "SODeclareFont");
    ASSERT_EQ(declared.size(), 2u) << "two font objects, two pages: each declared once";
    EXPECT_EQ(StrField(declared[0], "name"), "Arial");
    EXPECT_EQ(StrField(declared[0], "resource"), "F1");
    EXPECT_EQ(Field(declared[0], "type"), 8);
    EXPECT_EQ(Field(declared[0], "style"), 3);
    EXPECT_EQ(Field(declared[0], "index"), 1);
    EXPECT_EQ(Field(declared[0], "font"), 0x80000000L);
    EXPECT_EQ(StrField(declared[1], "name"), "Arial");
    EXPECT_EQ(Field(declared[1], "type"), 5);
    EXPECT_EQ(Field(declared[1], "index"), 2);
    EXPECT_EQ(Field(declared[1], "font"), 0x80000001L);
    // The selections follow the text, so F2's id comes first. Both fonts are called Arial, and the
    // id is what tells them apart.
    auto selected = Calls(r, "SOSelectFontById");
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(Field(selected[0], "font"), 0x80000001L);
    EXPECT_EQ(Field(selected[1], "font"), 0x80000000L);
    EXPECT_EQ(Calls(r, "SODeclareFontWidths").size(), 2u);
}

TEST(FontRecords, LongResourceNamesAreCutAndStillFound) {
    FontDoc doc;
    doc.Font("FontResourceName20", "20 0 R")
        .Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
        .Page("BT /FontResourceName20 12 Tf (x) Tj ET");
    kord::DriveResult r = Drive(doc);
    auto declared = Calls(r, "SODeclareFont");
    ASSERT_EQ(declared.size(), 1u);
    // The resource name of 18 characters is cut to 15. The name after Tf is still the long one, so
    // the lookup has to match it to the cut form, which the selection by id below confirms.
    EXPECT_EQ(StrField(declared[0], "resource"), "FontResourceNam");
    auto selected = Calls(r, "SOSelectFontById");
    ASSERT_EQ(selected.size(), 1u) << "the text uses F, not the default font";
}

// The number tells how far loading went. With 2 both fonts were declared; with 1 one of the two
// was left out and loading went on; with 0 the bad font also kept the good F2 after it from being
// declared.
TEST(FontRecords, FontsWithoutSubtypeOrBaseFontAreSkippedOrStopTheRest) {
    struct Case {
        const char* font;
        size_t declared;  // of F1 (the case) and F2 (a good font after it)
    } cases[] = {
        {"<< /Type /Font /BaseFont /Courier >>", 1},                         // skipped
        {"<< /Type /Font /Subtype /Type1 >>", 0},                            // stops
        {"<< /Type /Font /Subtype /TrueType /BaseFont 7 >>", 1},             // no usable name
        {"<< /Type /Font /Subtype /Foo /BaseFont /Courier >>", 0},           // stops
        {"<< /Type /Font /Subtype /Type0 >>", 1},                            // skipped
        {"<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] >>", 2},  // "Type3"
        {"[1 2 3]", 1},
        {"(not a dictionary)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        FontDoc doc;
        doc.Font("F1", "20 0 R")
            .Font("F2", "21 0 R")
            .Object(20, c.font)
            .Object(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
            .Page("BT /F1 10 Tf (a) Tj /F2 10 Tf (b) Tj ET");
        kord::DriveResult r = Drive(doc);
        // Whatever happens to the fonts, the page itself has to be read to its end.
        EXPECT_EQ(r.fatal_code, 0);
        EXPECT_TRUE(r.reached_end);
        EXPECT_EQ(Calls(r, "SODeclareFont").size(), c.declared);
    }
}

// Of 40 fonts, 32 are declared and selected by id. The 8 after them have no id to be selected by,
// so the host gets the font's record with the selection. Their widths are sent all the same, which
// makes 40 width calls.
TEST(FontRecords, FontsPastTheThirtySecondAreSelectedByRecord) {
    FontDoc doc;
    std::string content = "BT ";
    for (int i = 0; i < 40; ++i) {
        std::string name = "F" + std::to_string(i);
        doc.Font(name, std::to_string(100 + i) + " 0 R")
            .Object(100 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
        content += "/" + name + " 10 Tf (a) Tj ";
    }
    doc.Page(content + "ET");
    kord::DriveResult r = Drive(doc);
    EXPECT_EQ(Calls(r, "SODeclareFont").size(), 32u);
    EXPECT_EQ(Calls(r, "SOSelectFontById").size(), 32u);
    auto by_record = Calls(r, "SOSelectFontByRecord");
    ASSERT_EQ(by_record.size(), 8u);
    EXPECT_EQ(StrField(by_record[0], "name"), "CourierNew");
    EXPECT_EQ(Calls(r, "SODeclareFontWidths").size(), 40u) << "widths once per font object";
}

TEST(FontRecords, UnknownFontNameUsesTheDefaultWithHelveticaWidths) {
    // Twenty A's: the run is cut after 16 characters, at the pen, which
    // shows the Helvetica width of A (693 + -17 = 676 thousandths).
    kord::DriveResult r = DriveFont("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                                    "BT /Nope 10 Tf 100 700 Td (AAAAAAAAAAAAAAAAAAAA) Tj ET");
    // The 20 characters arrive complete although the run is cut in two, 16 and then 4.
    EXPECT_EQ(Chars(r), Codes("AAAAAAAAAAAAAAAAAAAA"));
    std::vector<long> points;
    // Collects the first number of each matching item, which is the horizontal position where a
    // run starts. The first is the 100 of Td; the second is the pen after 16 characters, 16 x
    // 0.676 x 10 = 108.16 further on, given as 108.
    for (const std::string& line : r.lines)
        if (Has(line, "SOEmitGraphicObject") && Field(line, "item") == 786) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(line, m, std::regex(R"("words": \[(-?\d+))")));
            points.push_back(std::stol(m[1]));
        }
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], 100);
    EXPECT_EQ(points[1], 100 + 108) << "16 x 6.76";
}

// The font dictionary stands directly in the resources and has no object number of its own. It is
// not declared, so the text selects it by its record, and both its name and its text still come
// out right.
TEST(FontRecords, DirectFontDictionaryIsUsedButNotDeclared) {
    FontDoc doc;
    doc.Font("F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
        .Page("BT /F1 10 Tf (ab) Tj ET");
    kord::DriveResult r = Drive(doc);
    EXPECT_EQ(Calls(r, "SODeclareFont").size(), 0u);
    auto by_record = Calls(r, "SOSelectFontByRecord");
    ASSERT_EQ(by_record.size(), 1u);
    EXPECT_EQ(StrField(by_record[0], "name"), "TimesNewRoman");
    EXPECT_EQ(Chars(r), Codes("ab"));
}

}  // namespace

namespace {

using namespace fonts_test;

TEST(FontRecords, MoreFontObjectsThanSlots) {
    // 66 000 font resources on one page: slots stop at 65 535, the fonts
    // past them are not loaded and their names fall back to the default.
    FontDoc doc;
    // The count has to stay above the 65 535 slots for the last font to be refused. F5 is well
    // inside the limit, and F65999 is past it.
    const int n = 66000;
    for (int i = 0; i < n; ++i) {
        std::string name = "F" + std::to_string(i);
        doc.Font(name, std::to_string(100 + i) + " 0 R")
            .Object(100 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    }
    doc.Page("BT /F5 10 Tf (a) Tj /F65999 10 Tf (b) Tj ET");
    kord::DriveOptions o;
    o.text_only = true;
    kord::DriveResult r = Drive(doc, o);
    EXPECT_EQ(r.fatal_code, 0);
    EXPECT_TRUE(r.reached_end);
    // The number of slots does not change the number of declared fonts, which stops at 32 here
    // too.
    EXPECT_EQ(Calls(r, "SODeclareFont").size(), 32u);
    // Both letters arrive, so text in a font that was not loaded is still shown and not lost.
    EXPECT_EQ(Chars(r), Codes("ab"));
}

}  // namespace

namespace {

using namespace fonts_test;

TEST(FontRecords, AFontResourceThatIsNotADictionaryLeavesTheDefault) {
    // Each value takes the place of the font resource dictionary: a number, an array, a string and
    // a reference to an object the document does not define. Even the array holding a reference to
    // the good font 20 must not lead to a declaration.
    for (const char* fonts : {"5", "[20 0 R]", "(F1)", "99 0 R"}) {
        SCOPED_TRACE(fonts);
        FontDoc doc;
        doc.Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
            .Page("BT /F1 10 Tf 0 0 Td (ab) Tj ET", fonts);
        kord::DriveResult r = Drive(doc);
        EXPECT_EQ(r.fatal_code, 0);
        EXPECT_TRUE(Calls(r, "SODeclareFont").empty());
        EXPECT_EQ(Chars(r), Codes("ab")) << "the default font shows the text";
    }
}

}  // namespace

namespace {

using namespace fonts_test;

TEST(FontRecords, FormFontsAreAppendedAfterThePageFonts) {
    const char* form_content = "BT /FX 10 Tf 0 0 Td (form) Tj ET";
    FontDoc doc;
    // The second argument of Page is written as the value of the font resource, so the text after
    // "3 0 R" adds an XObject entry beside it. That gives the page both its usual fonts and the
    // form Fm0. The font FX is known only in the form's own resources.
    doc.Font("F1", "20 0 R")
        .Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
        .Object(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>")
        .Stream(30,
                "/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Resources << /Font << /FX "
                "21 0 R >> >>",
                form_content)
        .Page("BT /F1 10 Tf 0 0 Td (page) Tj ET /Fm0 Do BT /F1 10 Tf 0 0 Td (again) Tj ET",
              "3 0 R /XObject << /Fm0 30 0 R >>");
    kord::DriveResult r = Drive(doc);
    EXPECT_EQ(r.fatal_code, 0);
    auto declared = Calls(r, "SODeclareFont");
    // F1 is used before and after the form but is declared once; the form adds a single
    // declaration.
    ASSERT_EQ(declared.size(), 2u);
    EXPECT_EQ(StrField(declared[1], "resource"), "FX");
    EXPECT_EQ(StrField(declared[1], "name"), "TimesNewRoman");
    EXPECT_EQ(Field(declared[1], "index"), 2) << "after the page's one font";
    auto selected = Calls(r, "SOSelectFontById");
    // The three selections are F1, FX and F1 again. The last has the same id as the first, so
    // adding the form's font did not renumber the page's fonts.
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(Field(selected[1], "font"), 0x80000001L);
    EXPECT_EQ(Field(selected[2], "font"), 0x80000000L);
    std::vector<long> chars = Chars(r);
    chars.erase(std::remove(chars.begin(), chars.end(), -14), chars.end());  // word gaps
    EXPECT_EQ(chars, Codes("pageformagain"));
}

}  // namespace
