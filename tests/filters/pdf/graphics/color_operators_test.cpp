// Colour operators through the recorder: fill and stroke words, the text
// colour that follows fills, gradient brushes.
#include "tests/filters/pdf/graphics/color_fixture.h"

namespace color_test {
namespace {

// Calls the colour operators' handlers directly on an open one-page document and compares both
// what they store and what they send out. Run passes operands with the document's shape and
// PdfProc; the handler changes the saved colour words, and the recorder keeps the resulting output
// calls as text lines. The tests set path_mode themselves, because it decides whether a fill
// colour goes on to the text. Lines are compared whole and in order, so an extra call fails a test
// too.
class OperatorTest : public ::testing::Test {
  protected:
    OperatorTest() : doc(OnePage("")) {}
    void SetUp() override {
        ASSERT_EQ(doc.open_status, 0);
        ASSERT_EQ(doc.Section(), 0);
        // Drops whatever opening the document and its section recorded, so that Lines holds only
        // what the handlers send.
        doc.recorder.Clear();
    }
    // Runs a handler on operands; the label state decides whether the text
    // colour goes out.
    PdfStatus Run(PdfHandler handler, std::vector<PDFObj> operands) {
        return handler(operands.data(), static_cast<uint8_t>(operands.size()), doc.shape(),
                       doc.proc());
    }
    std::vector<std::string> Lines() const { return doc.recorder.lines(); }
    ColorDoc doc;
};

const char kVisible[] =
    R"({"call": "SOSetTaggedValue", "id": 106, "group": 8, "item": 15, "v1": 0, "v2": 0})";

// The colour appears in decimal in the recorder's lines, so 0x0000FF is expected as 255.
std::string TextColor(uint32_t c) {
    return R"({"call": "SOSetTextColor", "id": 95, "arg": 0, "color": )" + std::to_string(c) + "}";
}

// The fill word is stored in all three path modes; only the output differs.
TEST_F(OperatorTest, FillColourFollowsToTheTextOnlyWhileALabelOrPathIsOpen) {
    Shape* s = doc.shape();
    s->work.path_mode = PDF_PATH_ENDED;
    // Cleared first, so that the 1 checked below must come from the handler, even though nothing
    // was sent.
    s->saved.attrs_changed = 0;
    EXPECT_EQ(Run(&cmdrg, {Int(1), Int(0), Int(0)}), PDF_OK);
    EXPECT_EQ(s->saved.fill_color, 0x0000FFu);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(s->saved.attrs_changed, 1);

    for (uint8_t mode : {PDF_PATH_LABEL_OPEN, PDF_PATH_OPEN}) {
        doc.recorder.Clear();
        s->work.path_mode = mode;
        EXPECT_EQ(Run(&cmdrg, {Int(1), Int(0), Int(0)}), PDF_OK);
        EXPECT_EQ(Lines(), (std::vector<std::string>{kVisible, TextColor(0xFF)}));
    }
}

// Modes that fill (0, 2, 4, 6) report the fill colour, and those that only stroke or clip (1, 5,
// 7) report black. Mode 3 paints nothing, so it sends the tagged value with v1 = 1 and no colour.
TEST_F(OperatorTest, RenderModeDecidesTheTextColourReport) {
    Shape* s = doc.shape();
    s->work.path_mode = PDF_PATH_LABEL_OPEN;
    const std::string invisible =
        R"({"call": "SOSetTaggedValue", "id": 106, "group": 8, "item": 15, "v1": 1, "v2": 0})";
    struct Case {
        uint32_t mode;
        std::vector<std::string> want;
    } cases[] = {
        {0, {kVisible, TextColor(0x7F7F7F)}},
        {2, {kVisible, TextColor(0x7F7F7F)}},
        {4, {kVisible, TextColor(0x7F7F7F)}},
        {6, {kVisible, TextColor(0x7F7F7F)}},
        {3, {invisible}},
        {1, {kVisible, TextColor(0)}},
        {5, {kVisible, TextColor(0)}},
        {7, {kVisible, TextColor(0)}},
    };
    for (auto& c : cases) {
        doc.recorder.Clear();
        s->saved.render_mode = c.mode;
        EXPECT_EQ(Run(&cmdg, {Real(0.5)}), PDF_OK);
        EXPECT_EQ(Lines(), c.want) << c.mode;
    }
}

TEST_F(OperatorTest, DeviceOperatorsSetTheirWordAndLeaveTheSpaces) {
    Shape* s = doc.shape();
    s->work.path_mode = PDF_PATH_LABEL_OPEN;
    // Neither space matches the operators run below, so a handler that switched the current space
    // would be caught at the end.
    s->saved.fill_cs.type = PDF_CS_LAB;
    s->saved.stroke_cs.type = PDF_CS_PATTERN;
    EXPECT_EQ(Run(&cmdk, {Int(1), Int(0), Int(0), Int(0)}), PDF_OK);
    EXPECT_EQ(s->saved.fill_color, 0xFFFF00u);
    EXPECT_EQ(Run(&cmdg, {Real(0.5)}), PDF_OK);
    EXPECT_EQ(s->saved.fill_color, 0x7F7F7Fu);
    // The fill operators above did send text colours; without this the check for no output after
    // the stroke operators would fail.
    doc.recorder.Clear();
    // Stroke colours never reach the text.
    EXPECT_EQ(Run(&cmdRG, {Int(0), Int(1), Int(0)}), PDF_OK);
    EXPECT_EQ(s->saved.stroke_color, 0x00FF00u);
    EXPECT_EQ(Run(&cmdG, {Int(1)}), PDF_OK);
    EXPECT_EQ(s->saved.stroke_color, 0xFFFFFFu);
    EXPECT_EQ(Run(&cmdK, {Int(0), Int(0), Int(0), Int(1)}), PDF_OK);
    EXPECT_EQ(s->saved.stroke_color, 0u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(s->saved.fill_cs.type, uint32_t{PDF_CS_LAB});
    EXPECT_EQ(s->saved.stroke_cs.type, uint32_t{PDF_CS_PATTERN});
    // Operands the table would refuse are refused here too, word unchanged.
    EXPECT_EQ(Run(&cmdrg, {Int(1), Int(0)}), PDF_ERR_NOT_FOUND);
    // The count is right this time, but the last operand is a name.
    EXPECT_EQ(Run(&cmdK, {Int(0), Int(0), Int(0), Name("x")}), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(s->saved.fill_color, 0x7F7F7Fu);
    EXPECT_EQ(s->saved.stroke_color, 0u);
}

// Without a conversion sc still succeeds and uses a fixed gray, 128 for fills and 192 for strokes.
// The operand has no part in it: 0.5 as DeviceGray would give 0x7F7F7F.
TEST_F(OperatorTest, ScInSpacesWithoutAConversionGivesGray) {
    Shape* s = doc.shape();
    s->work.path_mode = PDF_PATH_LABEL_OPEN;
    s->saved.fill_cs.type = PDF_CS_DEVICE_N;
    s->saved.stroke_cs.type = PDF_CS_SEPARATION;
    EXPECT_EQ(Run(&cmdsc, {Real(0.5)}), PDF_OK);
    EXPECT_EQ(s->saved.fill_color, 0x808080u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{kVisible, TextColor(0x808080)}));
    EXPECT_EQ(Run(&cmdSC, {Real(0.5)}), PDF_OK);
    EXPECT_EQ(s->saved.stroke_color, 0xC0C0C0u);
    // A wrong operand count: gray fill, black text, the status returned.
    doc.recorder.Clear();
    // DeviceRGB needs three operands and gets one. Unlike rg, which keeps the old word on such an
    // error, sc replaces it with gray.
    s->saved.fill_cs.type = PDF_CS_DEVICE_RGB;
    EXPECT_EQ(Run(&cmdsc, {Real(0.5)}), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(s->saved.fill_color, 0x808080u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{kVisible, TextColor(0)}));
    s->saved.stroke_cs.type = PDF_CS_DEVICE_CMYK;
    EXPECT_EQ(Run(&cmdSC, {Real(0.5)}), PDF_ERR_NOT_FOUND);
    // Full magenta and yellow without cyan or black leave red, so the stroke space works again
    // after the refused call.
    EXPECT_EQ(Run(&cmdSC, {Int(0), Int(1), Int(1), Int(0)}), PDF_OK);
    EXPECT_EQ(s->saved.stroke_color, 0x0000FFu);
}

// The first word tells the brushes apart: 0 for axial shadings (type 2), 1 for radial ones (type
// 3), and -2147483646, which is 0x80000002 as a signed number, for the other types tried.
TEST_F(OperatorTest, GradientBrushRecordsByShadingType) {
    struct Case {
        int32_t type;
        std::string words;
    } cases[] = {
        {2, "[0, 0, 100, 0, -1]"},
        {3, "[1, 50, 50, 0, -1]"},
        {1, "[-2147483646, 50, 50, 0, -1]"},
        {7, "[-2147483646, 50, 50, 0, -1]"},
    };
    // Clearing the recorder does not restart its brush numbers, so the expected number goes up by
    // one with each case, from 1 to 4.
    uint32_t id = 0;
    for (auto& c : cases) {
        doc.recorder.Clear();
        EXPECT_EQ(CreateGradientBrush(c.type, doc.shape(), doc.proc()), PDF_OK);
        ++id;
        EXPECT_EQ(Lines(), (std::vector<std::string>{R"({"call": "SOCreateBrush", "id": 99, )"
                                                     R"("words": )" +
                                                     c.words + R"(, "brush": )" +
                                                     std::to_string(id) + "}"}));
        EXPECT_EQ(doc.shape()->saved.brush_style, PDF_BRUSH_GRADIENT);
        // The shape keeps the number returned for the new brush, not the one from the case before.
        EXPECT_EQ(doc.shape()->saved.brush_value, id);
    }
}

}  // namespace
}  // namespace color_test
