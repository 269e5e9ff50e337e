// Damaged and hostile path content: every case reads to the end of the
// document with sound output and no error report.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/filters/pdf/graphics/graphics_fixture.h"

namespace {

using graphics_test::CompactGraphics;
using graphics_test::DrivePage;
using V = std::vector<std::string>;

// n must not be negative: multiplied into the unsigned size it would wrap to a huge length, and
// reserve would throw.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(PathBadInput, HostileOperandsReadToTheEnd) {
    const std::string huge = "99999999999999999999999999999999999999.5";
    // The 40 q against 45 Q leave five Q unmatched, so that case also covers a document cut short
    // by its content, which still has to count as reached_end.
    const std::string cases[] = {
        "0 0 " + huge + " " + huge + " re f",
        "-" + huge + " -" + huge + " " + huge + " " + huge + " re f",
        "2147483647 2147483647 2147483647 2147483647 re f",
        "0 0 0 0 0 0 cm 0 0 10 10 re f",
        huge + " 0 0 " + huge + " " + huge + " " + huge + " cm 0 0 10 10 re S 3 w 0 0 m 1 1 l B",
        "0 1 1 0 0 0 cm 1 0 0 1 0 0 cm 0 0 m 5 5 l S",
        "[] 0 d [-1 -5] -3 d [0 0 0] 0 d [" + Repeat("1 ", 10000) + "] 0 d 0 0 m 9 9 l S",
        "[/a (b) << >>] 0 d 0 0 m 1 1 l S",
        "9 J -1 J 99 j -7 j -5 w 0 0 m 1 1 l S",
        Repeat("0 0 9 9 re W n q ", 40) + Repeat("Q ", 45),
        Repeat("q 0 0 9 9 re W* n ", 30) + Repeat("Q ", 30),
        "h h s b b* n W n f* S 0 0 m h h h S",
        "0 0 m 1 2 3 4 5 6 c 7 8 v 9 10 y h W f",
    };
    for (const std::string& content : cases) {
        kord::DriveResult r = DrivePage(content);
        // Only the first 80 characters go into the message, as the dash array case alone runs past
        // 20000.
        EXPECT_TRUE(r.reached_end) << content.substr(0, 80);
        EXPECT_EQ(r.fatal_count, 0) << content.substr(0, 80);
    }
}

TEST(PathBadInput, HugeRectangleCornersSaturate) {
    // x + w is 2147484600, 953 above the largest int32, and 792 - y for the far edge is
    // 2147483792, 145 above it. Wrapping would turn either corner negative.
    V lines = CompactGraphics(DrivePage("2147483600 0 1000 -2147483000 re S").lines);
    auto it =
        std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("O787", 0) == 0; });
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(*it,
              "O787 2147483600 792 2147483647 792 2147483647 2147483647 2147483600 2147483647 "
              "2147483600 792")
        << "x + w saturates, 792 - y saturates";
}

TEST(PathBadInput, QWithoutQOnEveryPageEndsTheDocumentOnce) {
    // The path is still open when Q comes, so S is never reached. All three pages share this
    // content, and the count below spans the whole document.
    std::string pdf = kord::test::PdfWriter::SimpleDocument(3, "0 0 m 9 9 l Q S").Build();
    kord::DriveResult r = kord::DriveBytes(pdf, {});
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(r.fatal_count, 0);
    V lines = CompactGraphics(r.lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "A266 0"), 1)
        << "the first Q ends the document";
}

TEST(PathBadInput, AMillionPointsInOnePath) {
    // The points alternate because an l to the current point adds nothing to a run. This gives 1 +
    // 2 * 500000 = 1000001 points.
    std::string content = "0 0 m " + Repeat("1 1 l 0 0 l ", 500000) + "S";
    kord::DriveResult r = DrivePage(content);
    EXPECT_TRUE(r.reached_end);
    V lines = CompactGraphics(r.lines);
    // Points go out at most 128 to a record, rounded up: 7812 full records and a last one of 65
    // make 7813.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("O787", 0) == 0; }),
        (1000001 + 127) / 128);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "O775 1 1000001"), lines.end());
}

}  // namespace
