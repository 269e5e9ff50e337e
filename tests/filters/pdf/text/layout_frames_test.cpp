/*
 * Checks which host calls open, describe and close a text label, and in what order. The fixture
 * prepares one font and colour in the shape's saved state; a test changes that state, runs
 * BeginLabel, EndShape or one of the describe routines, and compares the captured lines. Take
 * empties the capture, so a comparison covers the calls since the previous Take. Several tests run
 * in stages on the same shape, and a later stage relies on what the earlier one left behind.
 */
#include <gtest/gtest.h>

#include "tests/filters/pdf/text/layout_fixture.h"

namespace {

using layout_test::Calls;

class Frames : public Calls {
  protected:
    void SetUp() override {
        Calls::SetUp();
        // These values come back in the expected lines: family as "font record 2", widths_id and
        // width_pairs as "tagged 170 3 95", the charset 0x14E40100 as 350486784.
        FontRecord& f = shape()->saved.font;
        strcpy(f.resource, "F1");
        f.font_obj[0] = 7;
        f.charset = 0x14E40100;
        f.font_type = 2;
        f.widths_id = 3;
        f.width_pairs = 95;
        f.widths.simple.missing_width = 250;
        f.family = 2;
        shape()->saved.fill_color = 0x0000FF;
    }
    FontRecord& font() { return shape()->saved.font; }
};

TEST_F(Frames, FirstLabelDescribesEverythingLaterOnesOnlyTheSize) {
    shape()->saved.attrs_changed = 1;
    shape()->work.path_mode = PDF_PATH_TEXT_BEGUN;
    // The point is rounded to the nearest unit, so 100.4 and 91.6 go out as 100 and 92.
    SetTextAtPoint(100.4, 91.6, shape(), proc);
    BeginLabel(shape(), proc);
    std::vector<std::string> expected = {
        "object 786 [100, 92, 24, 0]",
        "attr 1024 []",
        "font record 2",
        "tagged 9 12 0",
        "tagged 170 3 95",
        "tagged 8 15 0",
        "color 255",
        "charset 350486784",
        "tagged 8 2 0",
        "tagged 8 3 0",
        "tagged 8 6 0",
        "tagged 8 9 0",
        "tagged 8 11 0",
        "tagged 8 10 0",
    };
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(shape()->work.path_mode, PDF_PATH_LABEL_OPEN);
    EXPECT_EQ(shape()->saved.attrs_changed, 0);

    EndShape(shape(), proc);
    EndShape(shape(), proc);
    EXPECT_EQ(Take(), std::vector<std::string>{"attr 1025 []"}) << "closed once";
    // With attrs_changed now 0, a label sends its size and spacing but no font. The size is 12 x 2
    // = 24, and the spacing's sign picks the item: 1 for 0.3, 2 for -0.2.
    shape()->saved.char_spacing = 0.3;
    shape()->work.text_scale = 2;
    BeginLabel(shape(), proc);
    EXPECT_EQ(Take(), (std::vector<std::string>{"attr 1024 []", "tagged 9 24 0", "tagged 62 1 1"}));
    shape()->saved.char_spacing = -0.2;
    BeginLabel(shape(), proc);
    EXPECT_EQ(Take(), (std::vector<std::string>{"attr 1024 []", "tagged 9 24 0", "tagged 62 2 0"}));
}

TEST_F(Frames, FontSelectionByIdByRecordAndNotAtAll) {
    proc->doc.f.declared_font_count = 2;
    // The key matches font_obj[0] = 7 at index 1, and the id sent is that index with the top bit
    // set.
    proc->doc.f.declared_fonts[1] = FontKey{7, 0};
    DescribePDFFont(&font(), proc);
    EXPECT_EQ(Take().front(), "font id " + std::to_string(0x80000001u));

    // Object 9 is not among the declared fonts, so the selection falls back to the record.
    font().font_obj[0] = 9;
    font().encoding = 23;  // Identity-H, no ToUnicode
    DescribePDFFont(&font(), proc);
    EXPECT_EQ(Take().front(), "font record " + std::to_string(0x8002));
    EXPECT_EQ(font().family, 0x8002);

    // The previous call stored 0x8002 in family, so it is put back to 2 to show that has_tounicode
    // keeps the 0x8000 bit away.
    font().family = 2;
    font().has_tounicode = 1;
    DescribePDFFont(&font(), proc);
    EXPECT_EQ(Take().front(), "font record 2");

    font().font_type = 4;
    DescribePDFFont(&font(), proc);
    EXPECT_TRUE(Take().empty()) << "Type 3";

    font().font_type = 2;
    font().resource[0] = 0;
    proc->res.page_fonts.count = 2;
    DescribePDFFont(&font(), proc);
    EXPECT_TRUE(Take().empty()) << "the default font on a page with fonts";
    proc->res.page_fonts.count = 0;
}

TEST_F(Frames, StyleAttributes) {
    font().style = 0x01 | 0x02 | 0x04 | 0x10 | 0x20;
    shape()->work.text_scale = 1.5;
    DescribeCharacterStyle(&font(), proc);
    std::vector<std::string> calls = Take();
    // Size and other lines come first, so just the last ten calls are compared; the iterator
    // arithmetic needs at least ten.
    std::vector<std::string> style(calls.end() - 10, calls.end());
    EXPECT_EQ(style, (std::vector<std::string>{"tagged 8 2 1", "tagged 8 3 1", "tagged 8 17 0",
                                               "tagged 8 9 0", "tagged 8 6 1", "tagged 8 17 0",
                                               "tagged 8 6 0", "tagged 8 9 1", "tagged 8 11 1",
                                               "tagged 8 10 0"}));
    EXPECT_EQ(calls[1], "tagged 9 18 0") << "12 x 1.5";
}

TEST_F(Frames, TextOnlyLeavesOutPointsAndWidths) {
    proc->res.options |= VW_OPEN_TEXT_ONLY;
    shape()->saved.attrs_changed = 1;
    SetTextAtPoint(10, 10, shape(), proc);
    BeginLabel(shape(), proc);
    for (const std::string& l : Take()) {
        EXPECT_EQ(l.find("object 786"), std::string::npos);
        EXPECT_EQ(l.find("tagged 170"), std::string::npos);
    }
}

TEST_F(Frames, LabelKeepsAPathTransformState) {
    // Unlike PDF_PATH_TEXT_BEGUN, which becomes PDF_PATH_LABEL_OPEN, an open path keeps its mode.
    shape()->work.path_mode = PDF_PATH_OPEN;
    BeginLabel(shape(), proc);
    EXPECT_EQ(shape()->work.path_mode, PDF_PATH_OPEN);
}

}  // namespace
