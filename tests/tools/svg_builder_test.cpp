// The SVG builder on the calls of small pages: what each kind of call turns
// into. (The pictures themselves are checked in a browser by svg_render_test.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/driver/driver.h"
#include "host/svg/svg_builder.h"
#include "tests/support/pdf_writer.h"

namespace {

std::vector<std::string> Pages(const std::string& pdf) {
    kord::SvgBuilder builder;
    kord::DriveOptions options;
    options.on_install = [&](kord::Recorder& r) {
        r.on_line = [&](int32_t id, const std::string& line) { builder.OnCall(id, line); };
    };
    kord::DriveBytes(pdf, options);
    return builder.TakePages();
}

std::string Page(const std::string& content, const std::string& extra = "") {
    std::vector<std::string> pages =
        Pages(kord::test::PdfWriter::SimpleDocument(1, content, extra).Build());
    return pages.empty() ? "" : pages[0];
}

bool Has(const std::string& svg, const std::string& part) {
    return svg.find(part) != std::string::npos;
}

// The first page the builder makes of trace lines (id, line).
std::string PageOfLines(const std::vector<std::pair<int32_t, std::string>>& lines) {
    kord::SvgBuilder b;
    for (const auto& [id, line] : lines) b.OnCall(id, line);
    std::vector<std::string> pages = b.TakePages();
    return pages.empty() ? "" : pages[0];
}

const char kLetterPage[] =
    R"x({"call": "SODeclarePageGeometry", "id": 43, "words": [48, 0, 0, 612, 792, 72, 72, 2, 16777215, 0, 16777215, 0]})x";

TEST(SvgBuilder, PageSizeViewBoxAndOnePagePerSection) {
    std::string svg = Page("", "/CropBox [10 20 310 420]");
    EXPECT_TRUE(Has(svg, R"x(width="300pt" height="400pt" viewBox="10 20 300 400")x")) << svg;
    EXPECT_EQ(Pages(kord::test::PdfWriter::SimpleDocument(3, "0 0 m 1 1 l S").Build()).size(), 3u);
}

TEST(SvgBuilder, PathsCarryTheirTransformPenBrushAndRule) {
    std::string svg = Page(
        "1 0 0 rg 0 0 1 RG 4 w 0 J 2 j [2 2] 0 d 2 0 0 2 10 20 cm 0 0 m 10 0 l 10 10 l h B* "
        "0 0 m 1 2 3 4 5 6 c S");
    EXPECT_TRUE(
        Has(svg, R"x(d="M0 376 L10 376 L10 366 L0 376 Z" transform="matrix(2 0 0 2 10 20)")x"))
        << svg;
    EXPECT_TRUE(
        Has(svg, R"x(fill="#ff0000" fill-rule="evenodd" stroke="#0000ff" stroke-width="4")x"))
        << svg;
    EXPECT_TRUE(Has(svg, R"x(stroke-linecap="butt" stroke-linejoin="bevel" stroke-dasharray=)x"))
        << svg;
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
    EXPECT_TRUE(Has(svg, R"x(<g clip-path="url(#clip1)"><path d="M0 792 L20 792)x")) << svg;
}

TEST(SvgBuilder, TextLabelsAtTheirPointWithStyle) {
    kord::SvgBuilder b;
    const char* lines[][2] = {
        {"43",
         R"x({"call": "SODeclarePageGeometry", "id": 43, "words": [48, 0, 0, 612, 792, 72, 72, 2, 16777215, 0, 16777215, 0]})x"},
        {"45",
         R"x({"call": "SOSetGraphicAttribute", "id": 45, "item": 265, "size": 44, "words": [1, 252, 100, 92, 0, 0, 6553700, 6553700, 0, 0, 0]})x"},
        {"44",
         R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 786, "size": 16, "words": [100, 92, 24, 0]})x"},
        {"97", R"x({"call": "SOSelectCharSet", "id": 97, "charset": 347078656})x"},
        {"45",
         R"x({"call": "SOSetGraphicAttribute", "id": 45, "item": 1024, "size": 0, "words": []})x"},
        {"37",
         R"x({"call": "SOSelectFontByRecord", "id": 37, "flags": 2, "font_record": {"name": "ABCDEF+Helvetica-Bold", "family": 2}})x"},
        {"106",
         R"x({"call": "SOSetTaggedValue", "id": 106, "group": 9, "item": 18, "v1": 0, "v2": 0})x"},
        {"95", R"x({"call": "SOSetTextColor", "id": 95, "arg": 0, "color": 255})x"},
        {"106",
         R"x({"call": "SOSetTaggedValue", "id": 106, "group": 8, "item": 3, "v1": 1, "v2": 0})x"},
        {"1", R"x({"call": "SOEmitChar", "id": 1, "code": 65})x"},
        {"1", R"x({"call": "SOEmitChar", "id": 1, "code": 60})x"},
        {"2", R"x({"call": "SOEmitSpecialChar", "id": 2, "kind": 14})x"},
        {"1", R"x({"call": "SOEmitChar", "id": 1, "code": 233})x"},
        {"45",
         R"x({"call": "SOSetGraphicAttribute", "id": 45, "item": 1025, "size": 0, "words": []})x"},
    };
    for (auto& l : lines) b.OnCall(std::stoi(l[0]), l[1]);
    std::vector<std::string> pages = b.TakePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(
        pages[0],
        R"x(<text transform="matrix(1 0 0 1 100 92)" font-family="'Helvetica', sans-serif" font-size="18" font-weight="bold" font-style="italic" fill="#ff0000" xml:space="preserve">A&lt; )x"
        "\xC3\xA9</text>"))
        << pages[0];
}

TEST(SvgBuilder, AWordGapBeforeALabelStaysOutOfIt) {
    // The label's point is already past the gap: a space in front of its
    // text would draw it one space to the right.
    std::string svg = PageOfLines({
        {43, kLetterPage},
        {97, R"x({"call": "SOSelectCharSet", "id": 97, "charset": 347078656})x"},
        {44,
         R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 786, "size": 16, "words": [90, 92, 24, 0]})x"},
        {45,
         R"x({"call": "SOSetGraphicAttribute", "id": 45, "item": 1024, "size": 0, "words": []})x"},
        {2, R"x({"call": "SOEmitSpecialChar", "id": 2, "kind": 14})x"},
        {1, R"x({"call": "SOEmitChar", "id": 1, "code": 65})x"},
        {2, R"x({"call": "SOEmitSpecialChar", "id": 2, "kind": 14})x"},
        {1, R"x({"call": "SOEmitChar", "id": 1, "code": 66})x"},
        {45,
         R"x({"call": "SOSetGraphicAttribute", "id": 45, "item": 1025, "size": 0, "words": []})x"},
    });
    EXPECT_TRUE(Has(svg, R"x(xml:space="preserve">A B</text>)x")) << svg;
}

TEST(SvgBuilder, PageCornersAndPointsAtTheEndsOf32BitsStayExact) {
    std::string svg = PageOfLines({
        {43,
         R"x({"call": "SODeclarePageGeometry", "id": 43, "words": [48, -2147483648, 0, 2147483647, 792, 72, 72, 2, 16777215, 0, 16777215, 0]})x"},
        {45,
         R"x({"call": "SOSetGraphicAttribute", "id": 45, "item": 265, "size": 44, "words": [1, 252, 2147483647, 0, 2147483647, 0, 65537, 65537, 0, 0, 0]})x"},
        {44, R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 778, "size": 0, "words": []})x"},
        {44,
         R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 775, "size": 8, "words": [1, 2]})x"},
        {44,
         R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 787, "size": 16, "words": [-2147483648, 0, 2147483647, 792]})x"},
        {44, R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 776, "size": 0, "words": []})x"},
        {44,
         R"x({"call": "SOEmitGraphicObject", "id": 44, "item": 781, "size": 4, "words": [1]})x"},
    });
    EXPECT_TRUE(Has(svg, R"x(viewBox="-2147483648 0 4294967295 792")x")) << svg;
    EXPECT_TRUE(Has(
        svg, R"x(d="M-2147483648 0 L2147483647 792" transform="matrix(1 0 0 1 4294967294 0)")x"))
        << svg;
}

}  // namespace
