// Path construction, seen through what a painted path sends: runs and their
// points, mapped back to user space (identity CTM, page box 0 0 612 792).
#include <gtest/gtest.h>

#include <sstream>

#include "tests/filters/pdf/graphics/graphics_fixture.h"

namespace {

using graphics_test::PageGraphics;

// "kind:x,y x,y ..." per run, "+" after a closed one; y flipped back.
std::vector<std::string> Runs(const std::string& content) {
    std::vector<std::string> runs;
    for (const std::string& line : PageGraphics(content)) {
        std::istringstream in(
            line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' ')));
        if (line.rfind("O775 ", 0) == 0) {
            int kind = 0;
            in >> kind;
            runs.push_back(std::to_string(kind) + ":");
        } else if (line.rfind("O787 ", 0) == 0) {
            int x, y;
            while (in >> x >> y) {
                std::string& r = runs.back();
                if (r.back() != ':') r += ' ';
                r += std::to_string(x) + "," + std::to_string(792 - y);
            }
        } else if (line == "O818") {
            runs.back() += "+";
        }
    }
    return runs;
}

using V = std::vector<std::string>;

TEST(PathBuild, SegmentsShareRunsByKind) {
    struct Case {
        const char* content;
        V runs;
    } cases[] = {
        {"10 10 m 20 10 l 20 20 l 10 10 l S", {"1:10,10 20,10 20,20 10,10"}},
        {"10 10 m 20 10 l 20 10 l S", {"1:10,10 20,10"}},
        {"0 0 m 10 0 l 20 10 30 10 40 0 c S", {"1:0,0 10,0", "3:10,0 20,10 30,10 40,0"}},
        {"0 0 m 10 10 20 10 v S", {"3:0,0 0,0 10,10 20,10"}},
        {"0 0 m 10 10 20 10 y S", {"3:0,0 10,10 20,10 20,10"}},
        // A second v or y appends three points: 7, padded by 7 mod 4 = 3.
        {"0 0 m 10 10 20 10 v 30 30 40 40 v S",
         {"3:0,0 0,0 10,10 20,10 20,10 30,30 40,40 40,40 40,40 40,40"}},
        {"0 0 m 10 0 l 10 10 l h S", {"1:0,0 10,0 10,10 0,0+"}},
        {"0 0 m 10 0 10 10 0 10 c h S", {"3:0,0 10,0 10,10 0,10+", "1:0,10 0,0"}},
        // A new m starts a new run even for the same kind.
        {"0 0 m 10 0 l 5 5 m 6 6 l S", {"1:0,0 10,0", "1:5,5 6,6"}},
        {"10 10 0.3 0.2 re f", {"1:10,10 11,10 11,11 10,11 10,10"}},
        {"10 10 0 0 re f", {"1:10,10 10,10 10,10 10,10 10,10"}},
        // l after re extends the rectangle's run.
        {"0 0 5 5 re 9 9 l S", {"1:0,0 5,0 5,5 0,5 0,0 9,9"}},
        {"1.5 2.5 m 5 5 l S", {"1:2,3 5,5"}},
        {"-1.5 -2.5 m 5 5 l S", {"1:-2,-3 5,5"}},
        // No m: the run starts at the point earlier operators left.
        {"7 8 l S", {"1:0,0 7,8"}},
        {"h S", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Runs(c.content), c.runs) << c.content;
}

TEST(PathBuild, TransformGoesOutOncePerPath) {
    auto count265 = [](const std::string& content) {
        int n = 0;
        for (const std::string& l : PageGraphics(content)) n += l.rfind("A265", 0) == 0;
        return n;
    };
    EXPECT_EQ(count265("0 0 m 1 1 l 2 2 m 3 3 l 0 0 1 1 re S"), 1);
    EXPECT_EQ(count265("0 0 m 1 1 l S 0 0 m 1 1 l S"), 2);
    EXPECT_EQ(count265("1 1 l S"), 0) << "segments alone send no transform";
}

TEST(PathBuild, TextOnlyBuildsAndSendsNothing) {
    kord::DriveOptions options;
    options.text_only = true;
    EXPECT_EQ(PageGraphics("0 0 m 10 10 l h S 0 0 5 5 re W n f q Q", "", options), V{});
}

TEST(PathBuild, LongPolylineKeepsEveryPoint) {
    std::string content = "0 0 m";
    for (int i = 1; i <= 5000; ++i)
        content += " " + std::to_string(i) + " " + std::to_string(i % 7) + " l";
    content += " S";
    V runs = Runs(content);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::count(runs[0].begin(), runs[0].end(), ' '), 5000);
    EXPECT_NE(runs[0].find(" 5000,2"), std::string::npos);
}

}  // namespace
