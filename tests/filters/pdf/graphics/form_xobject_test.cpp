// Form XObjects: the Matrix, the state restored afterwards, nesting limits
// and forms that invoke themselves.
#include <string>

#include "tests/filters/pdf/graphics/image_fixture.h"

namespace image_test {
namespace {

const char* kImage =
    "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray";

TEST(FormXObject, MatrixPlacesTheContentAndTheStateComesBack) {
    // Under CTM 2 0 0 2 0 0 a form with Matrix 1 0 0 1 100 0 draws at
    // 2 0 0 2 200 0; its unbalanced q and cm end with it.
    Doc d("2 0 0 2 0 0 cm /Fm1 Do 100 0 0 50 0 0 cm /Im1 Do", "/Im1 5 0 R /Fm1 6 0 R");
    d.Stream(5, kImage, "x");
    d.Stream(6, "/Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 100 0]",
             "/Im1 Do q 3 0 0 3 0 0 cm");
    Driven r = Drive(d.w.Build(), NoImages());
    std::vector<std::string> frames = Lines(r, "SOEmitFrame");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[0].find(Frame(200, 790, 2, 2)), std::string::npos) << frames[0];
    EXPECT_NE(frames[1].find(Frame(0, 692, 200, 100)), std::string::npos) << frames[1];
    EXPECT_TRUE(r.result.reached_end);
}

TEST(FormXObject, FormResourcesAreLookedUpInTheFormFirst) {
    Doc d("/Fm1 Do", "/Fm1 6 0 R");
    d.Stream(5, kImage, "x");
    d.Stream(6, "/Subtype /Form /Resources << /XObject << /Own 5 0 R >> >>", "/Own Do");
    Driven r = Drive(d.w.Build(), NoImages());
    EXPECT_EQ(r.records.size(), 1u);
}

TEST(FormXObject, NestingStopsAtThreeAndSelfReferenceEnds) {
    // Forms 6 to 9 each draw the image and call the next one: the fourth
    // form's Do fails and only that form's run ends.
    Doc d("/F1 Do /Im1 Do", "/Im1 5 0 R /F1 6 0 R");
    d.Stream(5, kImage, "x");
    for (int i = 0; i < 4; ++i) {
        const std::string next = "/F" + std::to_string(i + 2);
        d.Stream(6 + i,
                 "/Subtype /Form /Resources << /XObject << /Im1 5 0 R " + next + " " +
                     std::to_string(7 + i) + " 0 R >> >>",
                 "/Im1 Do " + next + " Do");
    }
    d.Stream(10, "/Subtype /Form", "/Im1 Do");
    Driven r = Drive(d.w.Build(), NoImages());
    EXPECT_EQ(r.records.size(), 4u) << "three forms and the page";
    EXPECT_TRUE(r.result.reached_end);

    // A form that calls itself twice: 1 + 2 + 4 runs, then the limit.
    Doc self("/Me Do", "/Me 6 0 R");
    self.Stream(5, kImage, "x");
    self.Stream(6, "/Subtype /Form /Resources << /XObject << /Me 6 0 R /Im1 5 0 R >> >>",
                "/Im1 Do /Me Do /Me Do");
    Driven s = Drive(self.w.Build(), NoImages());
    EXPECT_EQ(s.records.size(), 7u);
    EXPECT_TRUE(s.result.reached_end);
}

TEST(FormXObject, BrokenFormsAndTextOnly) {
    Doc d("/Fm1 Do /Im1 Do", "/Im1 5 0 R /Fm1 6 0 R");
    d.Stream(5, kImage, "x");
    // No EI: only the form ends, and the inline image leaves no record that
    // the page's image could be taken for.
    d.Stream(6, "/Subtype /Form", "/Im1 Do BI /W 1 /H 1 ID xyz");
    Driven r = Drive(d.w.Build(), NoImages());
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1].data.length, 1u);
    EXPECT_EQ(r.records[1].d.inl.content.length, 0u);
    EXPECT_EQ(Lines(r, "SOEmitFrame").size(), 2u);

    Driven t = Drive(d.w.Build(), TextOnly());
    EXPECT_TRUE(Lines(t, "SOBeginTag").empty());
    EXPECT_TRUE(t.result.reached_end);
}

}  // namespace
}  // namespace image_test

namespace image_test {
namespace {

TEST(FormXObject, FormFontsServeTheFormAndGoAfterIt) {
    Doc d("BT /F1 12 Tf 72 700 Td (page) Tj ET /Fm Do BT /F1 12 Tf (after) Tj ET");
    d.Object(3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
             "/Resources << /Font << /F1 7 0 R >> /XObject << /Fm 5 0 R >> >> >>");
    d.Stream(5, "/Subtype /Form /Resources << /Font << /F2 6 0 R >> >>",
             "BT /F2 10 Tf 72 650 Td (in form) Tj ET");
    d.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    d.Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    uint32_t fonts_after = 0;
    kord::DriveOptions o;
    o.between_calls = [&](kord::Document& doc) { fonts_after = doc.proc()->res.page_fonts.count; };
    Driven r = Drive(d.w.Build(), o);
    std::vector<std::string> declared = Lines(r, "SODeclareFont\"");
    ASSERT_EQ(declared.size(), 2u);
    EXPECT_NE(declared[1].find("\"resource\": \"F2\""), std::string::npos) << declared[1];
    EXPECT_EQ(fonts_after, 2u) << "the default font and F1";
}

}  // namespace
}  // namespace image_test

namespace image_test {
namespace {

// A refused decoder in a form abandons the call while the form runs; the page
// content stream the form replaced is still closed with the document (the
// sanitizer build checks that no host object is left).
TEST(FormXObject, RefusedDecoderInAFormLeavesNothingOpen) {
    Doc d("q /Fm Do Q", "/Fm 5 0 R");
    d.Stream(5, "/Subtype /Form /Filter /LZWDecode", std::string("\x80\x0b\x60\x50\x22\x0c", 6));
    kord::DriveOptions o;
    o.refuse_lzw = true;
    Driven r = Drive(d.w.Build(), o);
    EXPECT_EQ(r.result.bail_out, PDF_ERR_REFUSED_DECODER);
    kord::ApplyHostOptions(kord::DriveOptions{});
}

}  // namespace
}  // namespace image_test
