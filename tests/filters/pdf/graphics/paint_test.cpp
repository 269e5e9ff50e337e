// Painting, clipping and line style, checked on the calls the host receives.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/filters/pdf/graphics/graphics_fixture.h"

namespace {

using graphics_test::PageGraphics;
using V = std::vector<std::string>;

// One entry of ten words: 252, two zeros, the x and y offsets, the matrix values a, d, c and b,
// and an angle. A matrix value v is sent as (v * 65536 + 1) * 1000, so 1 becomes 65537000 and 0
// becomes 1000.
const std::string kIdentity = "A265 1 252 0 0 0 0 65537000 65537000 1000 1000 0";

// The calls without transform lists and breaks.
V Body(const std::string& content, const std::string& page_extra = "") {
    // Tests that check transforms or breaks have to call PageGraphics itself, since those lines
    // are dropped here.
    V out;
    for (const std::string& l : PageGraphics(content, page_extra))
        if (l.rfind("A265", 0) != 0 && l[0] != 'K') out.push_back(l);
    return out;
}

// The one line starting with the prefix (empty when absent).
std::string Find(const V& lines, const std::string& prefix) {
    // With several matches the one sent first is returned, which some tests below rely on.
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return it == lines.end() ? "" : *it;
}

TEST(Paint, FilledTriangleInFull) {
    // Points are flipped against the page height, so (100, 100) is sent as 100 692. The triangle
    // counts four points because h returns to the first one, and O818 marks that close. O781 2
    // then paints the group.
    EXPECT_EQ(PageGraphics("0 0 m 100 0 l 100 100 l h f"),
              (V{kIdentity, "A259 2", "A258 0 0 0", "O778 24 0 0 612 792 0", "O775 1 4",
                 "O787 0 792 100 792 100 692 0 792", "O776", "O818", "O779", "O781 2", "K10"}));
}

TEST(Paint, OperatorsSendTheirAttributesInOrder) {
    struct Case {
        const char* op;
        V head;  // calls before the first object
        // The paint call that ends a filled path, or null for a pure stroke, which is sent without
        // a group. O781 carries 2 for a fill and 3 for fill and stroke.
        const char* paint;
    } cases[] = {
        {"S", {"A257 0 1 1 0"}, nullptr},
        {"s", {"A257 0 1 1 0"}, nullptr},
        {"f", {"A259 2", "A258 0 0 0"}, "O781 2"},
        {"F", {"A259 2", "A258 0 0 0"}, "O781 2"},
        {"f*", {"A259 1", "A258 0 0 0"}, "O781 2"},
        {"B", {"A259 2", "A257 0 1 1 0", "A258 0 0 0"}, "O781 3"},
        {"B*", {"A259 1", "A257 0 1 1 0", "A258 0 0 0"}, "O781 3"},
        {"b", {"A259 2", "A257 0 1 1 0", "A258 0 0 0"}, "O781 3"},
        {"b*", {"A259 1", "A257 0 1 1 0", "A258 0 0 0"}, "O781 3"},
    };
    for (const Case& c : cases) {
        V body = Body(std::string("0 0 m 10 0 l 10 10 l ") + c.op);
        // Splits the body at the first object call. What comes before it must be the fill rule (1
        // for the starred operators, 2 otherwise), then the pen, then the brush, as far as the
        // operator needs them.
        auto first = std::find_if(body.begin(), body.end(), [](auto& l) { return l[0] == 'O'; });
        EXPECT_EQ(V(body.begin(), first), c.head) << c.op;
        EXPECT_EQ(Find(body, "O778").empty(), c.paint == nullptr)
            << c.op << ": grouped when filled";
        if (c.paint) {
            EXPECT_EQ(body.back(), c.paint) << c.op;
        }
        std::string op = c.op;
        // These operators close the path themselves and so send O818. A plain fill of the open
        // path does not.
        bool closes = op == "s" || op == "b" || op == "b*";
        EXPECT_EQ(Find(body, "O818").empty(), !closes) << c.op;
    }
}

TEST(Paint, PenWidthFollowsTheMatrixAndLineStyleBits) {
    // The pen line holds style bits, two equal widths and a color. The width is scaled by the
    // matrix in force at the stroke, even if w came before cm: 3 becomes 6 at scale 2, and 1.5 at
    // scale 0.5 is cut to 1. A width between 0 and 1 is raised to 1, zero stays zero, and 100 *
    // 10^9 is clamped.
    struct Case {
        // For the style bits, 0 J sets 512 and 1 J removes it; 2 j sets 4096, and the unknown 5 j
        // leaves no join bit. A dash array that is not empty sets 1 whatever its numbers are, and
        // an empty one clears it.
        const char* content;
        const char* pen;
    } cases[] = {
        {"3 w 2 0 0 2 0 0 cm", "A257 0 6 6 0"},
        {"3 w 0.5 0 0 0.5 0 0 cm", "A257 0 1 1 0"},
        {"0.2 w", "A257 0 1 1 0"},
        {"0 w", "A257 0 0 0 0"},
        {"0.7 w", "A257 0 1 1 0"},
        {"0 J", "A257 512 1 1 0"},
        {"0 J 1 J", "A257 0 1 1 0"},
        {"2 J 0 j", "A257 8448 1 1 0"},  // 0x2000 | 0x100
        {"2 j 5 j", "A257 0 1 1 0"},
        {"2 j", "A257 4096 1 1 0"},
        {"[3 2] 0 d", "A257 1 1 1 0"},
        {"[3 2] 0 d [] 0 d", "A257 0 1 1 0"},
        {"[-1 -2] 0 d", "A257 1 1 1 0"},
        {"[0 0 0] 0 d", "A257 1 1 1 0"},
        {"1000000000 0 0 1000000000 0 0 cm 100 w", "A257 0 2147483647 2147483647 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(Body(std::string(c.content) + " 0 0 m 1 1 l S"), "A257"), c.pen)
            << c.content;
}

TEST(Paint, BezierPaddingAndChunksOf128) {
    std::string seven = "0 0 m 1 1 2 2 3 3 c 4 4 5 5 6 6 c S";
    // Two curves have 7 points but are sent as 10, with the last point repeated three more times.
    // A single curve stays at 4.
    V body = Body(seven);
    EXPECT_EQ(Find(body, "O775"), "O775 3 10");
    EXPECT_EQ(Find(body, "O787"),
              "O787 0 792 1 791 2 790 3 789 4 788 5 787 6 786 6 786 6 786 6 786");
    EXPECT_EQ(Find(Body("0 0 m 1 1 2 2 3 3 c S"), "O775"), "O775 3 4");

    std::string poly = "0 0 m";
    // The m and 299 lines make 300 points, sent as 128 + 128 + 44. A point adds two spaces to its
    // O787 line, so half the spaces are the points. O775 carries the total, not the size of a
    // chunk.
    for (int i = 1; i < 300; ++i) poly += " " + std::to_string(i) + " 0 l";
    V lines = Body(poly + " S");
    V sizes;
    for (const std::string& l : lines)
        if (l.rfind("O787", 0) == 0)
            sizes.push_back(std::to_string(std::count(l.begin(), l.end(), ' ') / 2));
    EXPECT_EQ(sizes, (V{"128", "128", "44"}));
    EXPECT_EQ(Find(lines, "O775"), "O775 1 300");
}

TEST(Paint, ClipIsReportedOnceUnderTheNextTag) {
    // The clip path is sent between B1 and E1 with a zero-width pen, and A266 17 follows once the
    // tag is closed.
    EXPECT_EQ(
        Body("0 0 10 10 re W n"),
        (V{"A259 2", "A257 0 0 0 16777215", "B1", "O778 24 0 0 612 792 0", "O775 1 5",
           "O787 0 792 10 792 10 782 0 782 0 792", "O776", "O779", "O781 1", "E1", "A266 17"}));
    EXPECT_EQ(Body("0 0 10 10 re W* f"),
              (V{"A259 1", "A257 0 0 0 16777215", "B1", "O778 24 0 0 612 792 0", "O775 1 5",
                 "O787 0 792 10 792 10 782 0 782 0 792", "O776", "O779", "O781 1", "E1", "A266 17",
                 "A259 2", "A258 0 0 0"}))
        << "the fill finds the path consumed";
    // Without a path the fill attributes are still sent, but no object and no paint call.
    EXPECT_EQ(Body("f"), (V{"A259 2", "A258 0 0 0"}));
    EXPECT_EQ(Body("0 0 m 5 5 l n S"), (V{"A257 0 1 1 0"})) << "n drops the path silently";
    // Tags count on through the document.
    V two = Body("0 0 1 1 re W n 0 0 2 2 re W n");
    EXPECT_EQ(Find(two, "E"), "E1");
    EXPECT_NE(std::find(two.begin(), two.end(), "B2"), two.end());
    EXPECT_NE(std::find(two.begin(), two.end(), "E2"), two.end());
}

TEST(Paint, BoundaryBreakAfterEachFinishedPath) {
    // The three breaks belong to the stroke, the fill and the path that is used just for clipping.
    V lines = PageGraphics("0 0 m 1 1 l S 0 0 m 2 2 l f 0 0 1 1 re W n 5 5 l S");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "K10"), 3)
        << "a stroke without m sends no transform and so no boundary";
}

TEST(Transform, ListEntriesOnRotatedPagesAndMatrices) {
    // The rotated page adds a second entry, 14, whose matrix values lack the factor 1000. Its x
    // offset is the page height, 792, and its angle is 3600 - 10 * 90 = 2700, in tenths of a
    // degree.
    EXPECT_EQ(PageGraphics("0 0 m 1 1 l S", "/Rotate 90")[0],
              "A265 2 252 0 0 0 0 65537000 65537000 1000 1000 0 14 0 0 792 0 65537 65537 1 1 2700");
    EXPECT_EQ(PageGraphics("0 0 m 1 1 l S", "/Rotate 360")[0], kIdentity);
    // Offsets are rounded, halves away from zero: 12.5 gives 13 and -12.5 gives -13. For 50,
    // 3276801 * 1000 does not fit a signed 32-bit word, so the factor drops to 100 and 327680100
    // is sent.
    EXPECT_EQ(PageGraphics("2.5 0 0 50 12.5 -12.5 cm 0 0 m 1 1 l S")[0],
              "A265 1 252 0 0 13 -13 163841000 327680100 1000 1000 0");
    // For 400 even the factor 100 is too large, so 26214401 is sent as it is. The fraction of -0.3
    // survives because the factor is applied before truncation: (-19660.8 + 1) * 1000 = -19659800.
    EXPECT_EQ(PageGraphics("400 0 -0.3 1 0.4 0 cm 0 0 m 1 1 l S")[0],
              "A265 1 252 0 0 0 0 26214401 65537000 -19659800 1000 0");
}

TEST(Transform, RotationOffsetsOfAPageSpanningTheWholeRangeSaturate) {
    // The width 2^32 - 1 does not fit the offset's signed word: it saturates
    // instead of wrapping to -1.
    const std::string box = "/MediaBox [-2147483648 0 2147483647 792] ";
    struct Case {
        const char* rotate;
        const char* offsets;
    };
    // At 90 degrees the offset is the height and stays in range; at 180 the width is the x offset,
    // at 270 the y offset, and both are clamped.
    for (const Case& c :
         {Case{"90", "792 0"}, Case{"180", "2147483647 792"}, Case{"270", "0 2147483647"}}) {
        const V lines = PageGraphics("0 0 m 1 1 l S", box + "/Rotate " + c.rotate);
        ASSERT_FALSE(lines.empty());
        const std::string& list = lines[0];
        // The 8 is the length of the searched text, so the comparison starts at the two offsets
        // and runs to the angle.
        EXPECT_EQ(list.substr(list.find(" 14 0 0 ") + 8),
                  std::string(c.offsets) + " 65537 65537 1 1 " +
                      std::to_string(3600 - 10 * std::stoi(c.rotate)))
            << c.rotate;
    }
}

TEST(Transform, PointsAreMappedForTheHostsDownwardAxis) {
    // Identity: only flipped.
    EXPECT_EQ(Find(Body("100 700 m 0 0 l S"), "O787"), "O787 100 92 0 792");
    // 1.5 truncates to 1: the identity test passes, points are only flipped.
    EXPECT_EQ(Find(Body("1.5 0 0 1.5 0 0 cm 100 700 m 0 0 l S"), "O787"), "O787 100 92 0 792");
    // Scale 2: page y = 1400 is flipped to -608, back in user space -304.
    EXPECT_EQ(Find(Body("2 0 0 2 0 0 cm 100 700 m 0 0 l S"), "O787"), "O787 100 -304 0 396");
    // Crop box 0 100 to 0 500: H = 600.
    EXPECT_EQ(Find(Body("100 700 m S 100 700 m 0 0 l S", "/CropBox [0 100 612 500]"), "O787"),
              "O787 100 -100 0 600");
    // A singular matrix sends its points at the limits, and nothing breaks.
    V singular = Body("0 0 0 0 0 0 cm 1 1 m 2 2 l S");
    EXPECT_EQ(Find(singular, "O787"), "O787 -2147483648 -2147483648 -2147483648 -2147483648");
}

TEST(Clip, QReselectsTheClipsOfTheStoredLevels) {
    EXPECT_EQ(Body("0 0 10 10 re W n q 5 5 1 1 re W n Q").back(), "A272 1 17");
    V page = PageGraphics("0 0 10 10 re W n q 5 5 1 1 re W n Q");
    // The order at Q matters: A266 0 drops the current clip, the matrix is restored, and then the
    // outer level's tag 1 is selected again.
    EXPECT_EQ(page[page.size() - 3], "A266 0");
    EXPECT_EQ(page[page.size() - 2], kIdentity)
        << "the restored matrix is sent before the re-selection";
    EXPECT_EQ(page.back(), "A272 1 17");
    // This clip belongs to the level that Q leaves, so nothing is re-selected after the reset.
    V inner = Body("q 0 0 10 10 re W n Q");
    EXPECT_EQ(inner.back(), "A266 0");
    EXPECT_EQ(std::count(inner.begin(), inner.end(), "A266 0"), 1);
}

TEST(Clip, DeepStacksAndUnmatchedQ) {
    // Six q then six Q: the unstored level sends nothing, the others 266 (0).
    V six = Body("q q q q q q Q Q Q Q Q Q");
    EXPECT_EQ(six, V(5, "A266 0"));
    // Q at the start of the page sends 266 (0) and ends the document.
    auto result = graphics_test::DrivePage("Q 0 0 m 1 1 l S");
    V lines = graphics_test::CompactGraphics(result.lines);
    EXPECT_EQ(lines, V{"A266 0"});
    EXPECT_TRUE(result.reached_end);
}

TEST(Clip, AtMost16TagsAreReselectedAndAt32PerLevelKept) {
    // 20 clips at page level, 20 more inside q: at Q the first 16 page-level
    // tags come back.
    std::string content;
    // These clips take tags 1 to 20 and those inside q take 21 to 40, so tags 1 to 16 are the ones
    // expected back.
    for (int i = 0; i < 20; ++i) content += "0 0 9 9 re W n ";
    content += "q ";
    for (int i = 0; i < 20; ++i) content += "0 0 9 9 re W n ";
    content += "Q";
    V body = Body(content);
    V selects;
    for (const std::string& l : body)
        if (l.rfind("A272", 0) == 0) selects.push_back(l);
    ASSERT_EQ(selects.size(), 16u);
    EXPECT_EQ(selects.front(), "A272 1 17");
    EXPECT_EQ(selects.back(), "A272 16 17");

    // 40 clips at one level: the 33rd and later are applied but not kept.
    std::string many = "q ";
    for (int i = 0; i < 40; ++i) many += "0 0 9 9 re W n ";
    // The inner q stores the level with its clips and the Q returns to it, which makes its tags
    // come back, again at most 16.
    many += "q Q";
    V reselected;
    for (const std::string& l : Body(many))
        if (l.rfind("A272", 0) == 0) reselected.push_back(l);
    EXPECT_EQ(reselected.size(), 16u);
}

}  // namespace

namespace {

// Sh0 gives its BBox corners in reverse order, Sh1 has no BBox, and Sh2 has no ShadingType.
const char* kShadingResources =
    "/Resources << /Shading << /Sh0 << /ShadingType 2 /BBox [100 50 0 0] /ColorSpace /DeviceRGB "
    "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 "
    ">> >> "
    "/Sh1 << /ShadingType 3 /ColorSpace /DeviceGray >> /Sh2 << /BBox [0 0 5 5] >> >> >>";

TEST(Shading, FillsItsBBoxWithAGradientBrush) {
    kord::DriveResult r = graphics_test::DrivePage("/Sh0 sh", kShadingResources);
    V lines = graphics_test::CompactGraphics(r.lines);
    // The reversed corners are put in order, x from 0 to 100 and y from 0 to 50, and then flipped:
    // 792 - 50 = 742. The box is painted as a closed path of five points with brush kind 6.
    EXPECT_EQ(lines,
              (V{kIdentity, "A259 2", "A258 6 0 1", "O778 24 0 0 612 792 0", "O775 1 5",
                 "O787 0 742 100 742 100 792 0 792 0 742", "O776", "O779", "O781 2", "K10"}));
    bool brush = false;
    // The brush record is looked up in the raw lines, and both texts must be on the same one. Its
    // first four words are the /Coords of Sh0.
    for (const std::string& l : r.lines)
        brush |= l.find(R"("call": "SOCreateBrush")") != std::string::npos &&
                 l.find(R"("words": [0, 0, 100, 0, -1])") != std::string::npos;
    EXPECT_TRUE(brush) << "an axial brush record";
    EXPECT_TRUE(r.reached_end);
}

TEST(Shading, ABBoxSpanningTheWholeRangeKeepsItsCorners) {
    // Width and height do not fit 32 bits; the rectangle still has the
    // box's own corners (y flipped against the page height 792).
    const std::string resources =
        "/Resources << /Shading << /Sh0 << /ShadingType 2 /BBox [-2147483648 -2147483648 "
        "2147483647 2147483647] /ColorSpace /DeviceRGB /Coords [0 0 1 0] >> >> >>";
    const V lines =
        graphics_test::CompactGraphics(graphics_test::DrivePage("/Sh0 sh", resources).lines);
    // The top edge is 792 - 2147483647 = -2147482855. The bottom edge, 792 + 2147483648, is out of
    // range and is clamped to 2147483647.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "O787 -2147483648 -2147482855 2147483647 -2147482855 2147483647 "
                        "2147483647 -2147483648 2147483647 -2147483648 -2147482855"),
              lines.end())
        << ::testing::PrintToString(lines);
}

TEST(Shading, WithoutBBoxFillsTheCurrentPathAndWithoutTypeEndsTheDocument) {
    // Without a BBox the gradient fills the 10 x 10 rectangle that is the current path.
    V sh1 = graphics_test::CompactGraphics(
        graphics_test::DrivePage("0 0 10 10 re /Sh1 sh", kShadingResources).lines);
    EXPECT_NE(std::find(sh1.begin(), sh1.end(), "A258 6 0 1"), sh1.end());
    EXPECT_NE(std::find(sh1.begin(), sh1.end(), "O787 0 792 10 792 10 782 0 782 0 792"), sh1.end());

    // The stroke after the failing sh would send a pen, so a count of zero pens shows that it was
    // not reached.
    kord::DriveResult r = graphics_test::DrivePage("/Sh2 sh 0 0 m 1 1 l S", kShadingResources);
    V sh2 = graphics_test::CompactGraphics(r.lines);
    EXPECT_EQ(
        std::count_if(sh2.begin(), sh2.end(), [](auto& l) { return l.rfind("A257", 0) == 0; }), 0)
        << "the document ends at the failed lookup";
    EXPECT_EQ(
        std::count_if(sh2.begin(), sh2.end(), [](auto& l) { return l.rfind("A258", 0) == 0; }), 0);

    // An unknown shading name sends nothing at all, not even a transform, yet the end of the
    // document is reached.
    kord::DriveResult missing =
        graphics_test::DrivePage("/Nope sh 0 0 m 1 1 l S", kShadingResources);
    V none = graphics_test::CompactGraphics(missing.lines);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(missing.reached_end);
    EXPECT_TRUE(graphics_test::DrivePage("/Sh0 sh").reached_end)
        << "a page without Shading resources";
}

}  // namespace
