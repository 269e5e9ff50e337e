// Exact geometry: with the extension, a path's points and its transform
// list, applied as a host applies them, land within 1/16 of a page unit of
// where the content put them under any CTM (the designed integer points are
// 67 units off under a scale of 100); runs that go on with a subpath say so;
// image frames are followed by their full transform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "tests/filters/pdf/graphics/graphics_fixture.h"
#include "tests/support/pdf_writer.h"

namespace {

using graphics_test::CompactGraphics;
using graphics_test::Items;
using graphics_test::Words;
using graphics_test::WordsDouble;

double Ratio(int64_t word) {
    const auto w = static_cast<uint32_t>(word);
    return static_cast<int16_t>(w >> 16) / static_cast<double>(static_cast<int16_t>(w & 0xFFFF));
}

struct Point {
    double x, y;
};

// The page points (y downwards) of the first path's run, as a host gets
// them: each point through the path's matrix entry.
std::vector<Point> HostPoints(const std::vector<std::string>& g) {
    std::vector<int64_t> t;
    std::vector<Point> out;
    for (const std::string& line : g) {
        if (line.rfind("A265 ", 0) == 0) {
            std::vector<int64_t> w = Words(line);
            if (w[1] == 252) t = w;
        }
        if (line.rfind("O787 ", 0) == 0 && !t.empty()) {
            std::vector<int64_t> w = Words(line);
            // count, flags, origin x and y, offsets, scales, shears.
            const double a = Ratio(t[6]), d = Ratio(t[7]), c = Ratio(t[8]), b = Ratio(t[9]);
            for (size_t i = 0; i + 1 < w.size(); i += 2)
                out.push_back({a * w[i] + c * w[i + 1] + t[4], b * w[i] + d * w[i + 1] + t[5]});
            return out;
        }
    }
    return out;
}

std::vector<std::string> RunPage(const std::string& content, uint32_t extensions,
                                 const std::string& page_extra = "") {
    kord::DriveOptions options;
    options.extensions = extensions;
    return CompactGraphics(graphics_test::DrivePage(content, page_extra, options).lines);
}

TEST(Geometry, PointsLandWhereTheContentPutThemUnderAnyMatrix) {
    struct Case {
        const char* ctm;
        double m[6];
    } cases[] = {
        {"1 0 0 1 0 0", {1, 0, 0, 1, 0, 0}},
        {"100 0 0 100 0 0", {100, 0, 0, 100, 0, 0}},
        {"0.001 0 0 0.001 10.3 20.7", {0.001, 0, 0, 0.001, 10.3, 20.7}},
        {"0.866025 0.5 -0.5 0.866025 100.25 200.5", {0.866025, 0.5, -0.5, 0.866025, 100.25, 200.5}},
        {"-3 0 0.7 2 400 100", {-3, 0, 0.7, 2, 400, 100}},
    };
    // A square at (0.5, 0.5) of side 1, scaled up where the matrix is small.
    for (const Case& c : cases) {
        const double k = c.m[0] == 0.001 ? 1000 : 1;
        const std::string content = "q " + std::string(c.ctm) + " cm " + std::to_string(0.5 * k) +
                                    " " + std::to_string(0.5 * k) + " " + std::to_string(k) + " " +
                                    std::to_string(k) + " re f Q";
        const std::vector<Point> got = HostPoints(RunPage(content, VW_OPEN_EXT_GEOMETRY));
        ASSERT_EQ(got.size(), 5u) << c.ctm;
        const double corners[5][2] = {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}, {0.5, 0.5}};
        for (int i = 0; i < 5; ++i) {
            const double x = corners[i][0] * k, y = corners[i][1] * k;
            const double px = c.m[0] * x + c.m[2] * y + c.m[4];
            const double py = 792 - (c.m[1] * x + c.m[3] * y + c.m[5]);
            EXPECT_NEAR(got[i].x, px, 1.0 / 16) << c.ctm << " corner " << i;
            EXPECT_NEAR(got[i].y, py, 1.0 / 16) << c.ctm << " corner " << i;
        }
    }
    // As designed the corner (0.5, 0.5) is rounded to (1, 1) in user space.
    const std::vector<Point> designed =
        HostPoints(RunPage("q 100 0 0 100 0 0 cm 0.5 0.5 1 1 re f Q", 0));
    ASSERT_EQ(designed.size(), 5u);
    EXPECT_NEAR(designed[0].x, 100, 1) << "50 units off";
}

TEST(Geometry, RunsThatGoOnWithTheirSubpathSaySo) {
    const std::string marker = "O" + std::to_string(PDF_EXT_OBJ_RUN_CONTINUES);
    const std::string content = "0 0 m 10 0 l 20 10 30 10 40 0 c 50 0 l h 60 60 m 70 70 l S";
    const auto g = RunPage(content, VW_OPEN_EXT_GEOMETRY);
    // Polyline, Bezier, polyline (closing with h) go on; the second m
    // starts afresh.
    std::vector<std::string> runs;
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i].rfind("O775 ", 0) == 0)
            runs.push_back(i + 1 < g.size() && g[i + 1] == marker ? "on" : "new");
    EXPECT_EQ(runs, (std::vector<std::string>{"new", "on", "on", "new"}));
    EXPECT_TRUE(Items(RunPage(content, 0), marker).empty());
}

// The transform after each frame takes image space (v downwards) to the
// frame's coordinates: a rotated image, a mirrored one, and one on a page
// turned by 90 degrees.
TEST(Geometry, ImageFramesCarryTheirFullTransform) {
    auto transforms = [](const std::string& rotate, uint32_t extensions) {
        kord::test::PdfWriter w = kord::test::PdfWriter::SimpleDocument(
            1,
            "q 0 100 -50 0 300 200 cm /Im Do Q q -100 0 0 50 300 400 cm /Im Do Q "
            "q 100 0 0 50 200 300 cm /Im Do Q",
            "/Resources << /XObject << /Im 5 0 R >> >> " + rotate);
        w.Stream(5,
                 "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                 "/ColorSpace /DeviceGray",
                 std::string(1, '\x80'));
        kord::DriveOptions options;
        options.extensions = extensions;
        options.no_images = true;
        const auto g = CompactGraphics(kord::DriveBytes(w.Build(), options).lines);
        return Items(g, "O" + std::to_string(PDF_EXT_OBJ_IMAGE_TRANSFORM));
    };
    const auto records = transforms("", VW_OPEN_EXT_GEOMETRY);
    ASSERT_EQ(records.size(), 3u);
    auto matrix = [](const std::string& line) {
        std::vector<int64_t> w = Words(line);
        std::vector<double> m;
        for (int i = 0; i < 6; ++i) m.push_back(WordsDouble(w, 2 + 2 * i));
        return m;
    };
    // (u, v) goes to (u, 1 - v) under the CTM, then y to 792 - y.
    // First: x = -50 (1 - v) + 300, y = 792 - (100 u + 200).
    EXPECT_EQ(matrix(records[0]), (std::vector<double>{0, -100, 50, 0, 250, 592}));
    // Mirrored: x = 300 - 100 u, y = 792 - (50 (1 - v) + 400).
    EXPECT_EQ(matrix(records[1]), (std::vector<double>{-100, 0, 0, 50, 300, 342}));
    EXPECT_EQ(Words(records[0])[0], 0) << "the frame's index";
    EXPECT_EQ(Words(records[1])[0], 1);
    // Turned by 90 degrees, the upright image fills the frame x 300, y 200,
    // width 50, height 100: u runs down the frame, v from right to left.
    const auto turned = transforms("/Rotate 90", VW_OPEN_EXT_GEOMETRY);
    ASSERT_EQ(turned.size(), 3u);
    EXPECT_EQ(matrix(turned[2]), (std::vector<double>{0, 100, -50, 0, 350, 200}));
    EXPECT_TRUE(transforms("", 0).empty());
}

}  // namespace
