// The SVG builder on the calls of small pages: what each kind of call turns
// into. (The pictures themselves are checked in a browser by svg_render_test.)
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/driver/driver.h"
#include "host/svg/svg_builder.h"
#include "tests/support/pdf_writer.h"

namespace {

// Checks the SVG text that kord::SvgBuilder produces, reaching it by two routes. One writes a
// small PDF, lets the driver turn it into builder calls, and takes the finished pages; the other
// calls the builder directly with hand-filled records, for input that is easier to state as
// records than as page content. Direct tests must send the page geometry first and take the pages
// last. Both routes end in a substring search, so expected parts fix the order and spacing of
// neighbouring attributes but leave the rest of the page free.
std::vector<std::string> Pages(const std::string& pdf) {
    kord::SvgBuilder builder;
    kord::DriveBytes(pdf, kord::DriveOptions{}, builder);
    return builder.TakePages();
}

// Gives an empty string when no page comes out, so a failed conversion shows as a missing part
// instead of an index past the end.
std::string Page(const std::string& content, const std::string& extra = "") {
    std::vector<std::string> pages =
        Pages(kord::test::PdfWriter::SimpleDocument(1, content, extra).Build());
    return pages.empty() ? "" : pages[0];
}

bool Has(const std::string& svg, const std::string& part) {
    return svg.find(part) != std::string::npos;
}

// The calls a page starts with: its geometry (a letter page unless given).
void StartPage(kord::SvgBuilder& b, int32_t left = 0, int32_t right = 612) {
    PageGeometryRecord g{48, {left, 0, right, 792}, {72, 72}, 2, 0xFFFFFF, 0, 0xFFFFFF, 0};
    b.PageGeometry(&g);
}

// The first page the builder has made.
std::string FirstPage(kord::SvgBuilder& b) {
    std::vector<std::string> pages = b.TakePages();
    return pages.empty() ? "" : pages[0];
}

// The record comes before its size here, while the builder takes the size first; the defaults let
// an item without data be sent by its number alone.
void Object(kord::SvgBuilder& b, uint32_t item, const void* record = nullptr, uint32_t size = 0) {
    b.GraphicObject(item, size, record);
}

void Attribute(kord::SvgBuilder& b, uint32_t item, const void* record = nullptr,
               uint32_t size = 0) {
    b.GraphicAttribute(item, size, record);
}

// A transform list of one entry.
TransformList OneEntry(const TransformEntry& e) {
    // Value-initialised, so whatever the one entry does not cover is zero and not stack garbage.
    TransformList list{};
    list.count = 1;
    list.entries[0] = e;
    return list;
}

TEST(SvgBuilder, PageSizeViewBoxAndOnePagePerSection) {
    // The crop box gives corners, the SVG a size: 310 - 10 = 300 wide and 420 - 20 = 400 high,
    // with the view box starting at 10 20.
    std::string svg = Page("", "/CropBox [10 20 310 420]");
    EXPECT_TRUE(Has(svg, R"x(width="300pt" height="400pt" viewBox="10 20 300 400")x")) << svg;
    EXPECT_EQ(Pages(kord::test::PdfWriter::SimpleDocument(3, "0 0 m 1 1 l S").Build()).size(), 3u);
}

TEST(SvgBuilder, PathsCarryTheirTransformPenBrushAndRule) {
    std::string svg = Page(
        "1 0 0 rg 0 0 1 RG 4 w 0 J 2 j [2 2] 0 d 2 0 0 2 10 20 cm 0 0 m 10 0 l 10 10 l h B* "
        "0 0 m 1 2 3 4 5 6 c S");
    // SVG's y runs down from the page top, and the path keeps its matrix. The start (0,0) lies at
    // PDF y 20, thus 792 - 20 = 772 from the top, and 2 * 376 + 20 = 772.
    EXPECT_TRUE(
        Has(svg, R"x(d="M0 376 L10 376 L10 366 L0 376 Z" transform="matrix(2 0 0 2 10 20)")x"))
        << svg;
    // The pen width stays 4, not 8, because the path's own matrix already doubles it. B* is what
    // asks for the even-odd rule.
    EXPECT_TRUE(
        Has(svg, R"x(fill="#ff0000" fill-rule="evenodd" stroke="#0000ff" stroke-width="4")x"))
        << svg;
    // The part stops at the equals sign, so the dash lengths themselves are left open.
    EXPECT_TRUE(Has(svg, R"x(stroke-linecap="butt" stroke-linejoin="bevel" stroke-dasharray=)x"))
        << svg;
    // S only strokes, hence no fill. The matrix set before the first path still holds for this
    // one.
    EXPECT_TRUE(Has(
        svg, R"x(d="M0 376 C1 374 3 372 5 370" transform="matrix(2 0 0 2 10 20)" fill="none")x"))
        << svg;
}

TEST(SvgBuilder, ARunFromTheCurrentPointGoesOnWithItsSubpath) {
    // A closed outline of a line, a curve and a line is one area; the next
    // outline (a new m) starts a subpath of its own.
    std::string svg = Page(
        "100 100 m 200 100 l 200 150 250 200 200 250 c 100 250 l h "
        "300 300 m 400 300 l 400 400 l h f");
    // Each y is 792 minus the PDF value, so 100 becomes 692. There is no M before C or the
    // following L: a second M there would split the area.
    EXPECT_TRUE(Has(svg, R"x(d="M100 692 L200 692 C200 642 250 592 200 542 L100 542 L100 692 Z)x"
                         R"x( M300 492 L400 492 L400 392 L300 492 Z")x"))
        << svg;
}

TEST(SvgBuilder, ClipsWrapTheDrawingUntilQAndComeBackByTag) {
    std::string svg = Page("0 0 100 100 re W n q 0 0 50 50 re W n 0 0 10 10 re f Q 0 0 20 20 re f");
    EXPECT_TRUE(Has(svg, R"x(<clipPath id="clip1")x")) << svg;
    EXPECT_TRUE(Has(svg, R"x(<clipPath id="clip2")x")) << svg;
    // Inside q both clips apply; after Q only the page-level one is re-selected.
    EXPECT_TRUE(Has(
        svg, R"x(<g clip-path="url(#clip1)"><g clip-path="url(#clip2)"><path d="M0 792 L10 792)x"))
        << svg;
    // The clip1 group must open directly onto the 20-wide square; a leftover clip2 would put
    // another group between them.
    EXPECT_TRUE(Has(svg, R"x(<g clip-path="url(#clip1)"><path d="M0 792 L20 792)x")) << svg;
}

TEST(SvgBuilder, TextLabelsAtTheirPointWithStyle) {
    kord::SvgBuilder b;
    StartPage(b);
    // The entry's origin 100, 92 plus its zero offset gives the 100 92 in the expected matrix.
    TransformList text = OneEntry({PDF_TRANSFORM_MATRIX, 100, 92, 0, 0, 6553700, 6553700, 0, 0, 0});
    Attribute(b, PDF_ATTR_TRANSFORM, &text, 44);
    TextAtPointRecord point{100, 92, 24, 0};
    Object(b, PDF_OBJ_TEXT_AT_POINT, &point, sizeof point);
    b.SelectCharSet(PDF_CHARSET_WIN_ANSI);
    Attribute(b, PDF_ATTR_LABEL_BEGIN);
    FontRecord font{};
    // The name decides the style: the subset prefix is dropped, Bold becomes the weight, and
    // Helvetica leads to sans-serif although the record's family says serif.
    std::strcpy(font.name, "ABCDEF+Helvetica-Bold");
    font.family = PDF_FAMILY_SERIF;
    b.SelectFontByRecord(PDF_FAMILY_SERIF, &font);
    b.TaggedValue(PDF_GROUP_FONT_SIZE, 18, 0, 0);
    // 255 is expected as #ff0000, so red sits in the lowest byte of the colour value.
    b.TextColor(0, 255);
    b.TaggedValue(PDF_GROUP_ATTRIBUTE, PDF_ATTRIBUTE_ITALIC, 1, 0);
    b.Char(65);
    // 60 is the less-than sign, which has to be escaped to keep the markup well formed.
    b.Char(60);
    b.SpecialChar(SO_CHAR_WORD_GAP);
    // Code 233 in the Windows ANSI set is e acute, expected as the two UTF-8 bytes C3 A9.
    b.Char(233);
    Attribute(b, PDF_ATTR_LABEL_END);
    std::string svg = FirstPage(b);
    EXPECT_TRUE(Has(
        svg,
        R"x(<text transform="matrix(1 0 0 1 100 92)" font-family="'Helvetica', sans-serif" font-size="18" font-weight="bold" font-style="italic" fill="#ff0000" xml:space="preserve">A&lt; )x"
        "\xC3\xA9</text>"))
        << svg;
}

TEST(SvgBuilder, AWordGapBeforeALabelStaysOutOfIt) {
    // The label's point is already past the gap: a space in front of its
    // text would draw it one space to the right.
    kord::SvgBuilder b;
    StartPage(b);
    b.SelectCharSet(PDF_CHARSET_WIN_ANSI);
    TextAtPointRecord point{90, 92, 24, 0};
    Object(b, PDF_OBJ_TEXT_AT_POINT, &point, sizeof point);
    Attribute(b, PDF_ATTR_LABEL_BEGIN);
    b.SpecialChar(SO_CHAR_WORD_GAP);
    b.Char(65);
    // Only the leading gap is dropped; this one follows a letter and must become the space in "A
    // B".
    b.SpecialChar(SO_CHAR_WORD_GAP);
    b.Char(66);
    Attribute(b, PDF_ATTR_LABEL_END);
    std::string svg = FirstPage(b);
    EXPECT_TRUE(Has(svg, R"x(xml:space="preserve">A B</text>)x")) << svg;
}

TEST(SvgBuilder, PageCornersAndPointsAtTheEndsOf32BitsStayExact) {
    kord::SvgBuilder b;
    // The width is INT32_MAX - INT32_MIN = 4294967295, which overflows a signed 32-bit
    // subtraction.
    StartPage(b, INT32_MIN, INT32_MAX);
    // The matrix entry's origin adds to its offset.
    TransformList m =
        OneEntry({PDF_TRANSFORM_MATRIX, INT32_MAX, 0, INT32_MAX, 0, 65537, 65537, 0, 0, 0});
    // Origin and offset are both 2147483647, so their sum 4294967294 also needs more than 32
    // signed bits.
    Attribute(b, PDF_ATTR_TRANSFORM, &m, 44);
    PathGroupHeader group{24, {0, 0, 0, 0}, 0};
    Object(b, PDF_OBJ_GROUP, &group, sizeof group);
    // The run announces two points, matching the array sent next; the run is closed before the
    // paint item strokes the path.
    PathRunHeader run{PDF_RUN_POLYLINE, 2};
    Object(b, PDF_OBJ_RUN, &run, sizeof run);
    // Record points already count y downwards: 792 comes out unchanged, unlike the y values of PDF
    // content.
    PathPoint points[2] = {{INT32_MIN, 0}, {INT32_MAX, 792}};
    Object(b, PDF_OBJ_POINTS, points, sizeof points);
    Object(b, PDF_OBJ_RUN_END);
    uint32_t stroke = PDF_PAINT_STROKE;
    Object(b, PDF_OBJ_PAINT, &stroke, sizeof stroke);
    std::string svg = FirstPage(b);
    EXPECT_TRUE(Has(svg, R"x(viewBox="-2147483648 0 4294967295 792")x")) << svg;
    EXPECT_TRUE(Has(
        svg, R"x(d="M-2147483648 0 L2147483647 792" transform="matrix(1 0 0 1 4294967294 0)")x"))
        << svg;
}

}  // namespace

// With the graphics extensions the SVG carries what their records say;
// without them the same page is drawn as designed.
TEST(SvgBuilder, GraphicsExtensionsReachTheAttributes) {
    const std::string resources =
        "/Resources << /Shading << /Ax << /ShadingType 2 /ColorSpace /DeviceRGB "
        "/Coords [0 0 100 0] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> /ExtGState << /A << /ca 0.5 /CA 0.25 >> >> "
        "/Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    // The clip and shading sit inside q and Q, while the graphics state A is set after them and so
    // applies to the fill, the stroke and the text. Text mode 3 is invisible text, expected as a
    // fill opacity of 0 with extensions and not at all without.
    const std::string content =
        "q 0 0 100 100 re W n /Ax sh Q /A gs 0 0 1 rg 10 10 50 50 re f "
        "4 w 2 J 1 j [6 3] 1 d 0 200 m 100 200 l S "
        "BT /F 12 Tf 3 Tr 50 500 Td (hidden) Tj ET";
    const std::string pdf = kord::test::PdfWriter::SimpleDocument(1, content, resources).Build();
    // Expected opacities are steps of 255: 0.5 becomes 128/255 = 0.501961 and 0.25 becomes 64/255
    // = 0.25098. The dash values come out sixteenfold, 6 3 with phase 1 as 96 48 with offset 16.
    struct Case {
        uint32_t bits;
        std::vector<std::string> present, absent;
    } cases[] = {
        {VW_OPEN_EXTENSIONS,
         {R"x(<stop offset="0" stop-color="#ff0000"/>)x",
          R"x(<stop offset="1" stop-color="#0000ff"/>)x", "gradientUnits=\"userSpaceOnUse\"",
          "fill-opacity=\"0.501961\"", "stroke-opacity=\"0.25098\"",
          "stroke-linecap=\"square\" stroke-linejoin=\"round\"",
          "stroke-dasharray=\"96 48\" stroke-dashoffset=\"16\"",
          R"x(fill="#000000" fill-opacity="0" xml:space="preserve">hidden)x",
          // Each letter at its own x: h i d d e n of the declared widths at 12 points.
          R"x(<text x="0 6.732 9.3 16.032 22.764 29.496")x"},
         {"#f0f0f0"}},
        {0, {}, {"stop-color=\"#ff0000\"", "fill-opacity", "stroke-opacity", "hidden", "<text x="}},
    };
    for (const Case& c : cases) {
        kord::SvgBuilder builder;
        // The builder and the driver each get the same bits, since each has its own setting.
        builder.SetExtensions(c.bits);
        kord::DriveOptions options;
        options.extensions = c.bits;
        kord::DriveBytes(pdf, options, builder);
        const std::vector<std::string> pages = builder.TakePages();
        // Stops the test here unless there is exactly one page, because the loops below index
        // pages[0].
        ASSERT_EQ(pages.size(), 1u);
        for (const std::string& part : c.present)
            EXPECT_TRUE(Has(pages[0], part)) << part << "\n" << pages[0];
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Has(pages[0], part)) << part << "\n" << pages[0];
    }
}
