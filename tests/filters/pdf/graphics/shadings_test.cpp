// Gradients with their colours: after the brush of a gradient fill the host
// gets the shading's geometry in page space and colour stops whose linear
// interpolation stays within 1/255 of the shading's colours; `sh` without a
// BBox fills what the clip lets through; function-based and mesh shadings
// come as their average colour. With the bit clear only the designed brush.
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
using kord::test::PdfWriter;

const std::string kGradient = "A" + std::to_string(PDF_EXT_ATTR_GRADIENT);

struct Gradient {
    uint32_t brush = 0, type = 0, flags = 0;
    double coords[6] = {}, matrix[6] = {}, bbox[4] = {};
    std::vector<std::pair<uint32_t, uint32_t>> stops;  // offset, colour
};

Gradient Decode(const std::string& line) {
    const std::vector<int64_t> w = Words(line);
    Gradient g;
    EXPECT_EQ(static_cast<size_t>(w[0]), w.size() * 4) << "size word";
    g.brush = static_cast<uint32_t>(w[1]);
    g.type = static_cast<uint32_t>(w[2]);
    g.flags = static_cast<uint32_t>(w[3]);
    for (int i = 0; i < 6; ++i) g.coords[i] = WordsDouble(w, 4 + 2 * i);
    for (int i = 0; i < 6; ++i) g.matrix[i] = WordsDouble(w, 16 + 2 * i);
    for (int i = 0; i < 4; ++i) g.bbox[i] = WordsDouble(w, 28 + 2 * i);
    const size_t count = static_cast<size_t>(w[36]);
    for (size_t i = 0; i < count; ++i)
        g.stops.emplace_back(static_cast<uint32_t>(w[38 + 2 * i]),
                             static_cast<uint32_t>(w[39 + 2 * i]));
    return g;
}

// The colour the stops give at t (0 to 1), channel by channel.
double StopChannel(const Gradient& g, double t, int ch) {
    const double at = t * 65536;
    for (size_t i = 1; i < g.stops.size(); ++i) {
        if (at > g.stops[i].first && i + 1 < g.stops.size()) continue;
        const double a = g.stops[i - 1].first, b = g.stops[i].first;
        const double f = b == a ? 0 : (at - a) / (b - a);
        const double ca = (g.stops[i - 1].second >> (8 * ch)) & 0xFF;
        const double cb = (g.stops[i].second >> (8 * ch)) & 0xFF;
        return ca + f * (cb - ca);
    }
    return (g.stops[0].second >> (8 * ch)) & 0xFF;
}

std::vector<std::string> RunDocument(const PdfWriter& writer, uint32_t extensions) {
    kord::DriveOptions options;
    options.extensions = extensions;
    options.no_images = true;
    PdfWriter w = writer;
    return CompactGraphics(kord::DriveBytes(w.Build(), options).lines);
}

PdfWriter ShadingPage(const std::string& content, const std::string& resources) {
    return PdfWriter::SimpleDocument(1, content, "/Resources << " + resources + " >>");
}

TEST(Shadings, AxialShadingFillsItsBBoxWithItsStops) {
    const PdfWriter w = ShadingPage(
        "q 2 0 0 2 10 20 cm /Sh sh Q",
        "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /BBox [0 0 100 50] "
        "/Coords [0 0 100 0] /Extend [true false] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>");
    const auto g = RunDocument(w, VW_OPEN_EXT_GRADIENTS);
    const auto records = Items(g, kGradient);
    ASSERT_EQ(records.size(), 1u);
    // Right after the brush record, naming its brush.
    auto at = std::find(g.begin(), g.end(), records[0]);
    ASSERT_NE(at, g.begin());
    EXPECT_EQ((at - 1)->rfind("A258 6 0 ", 0), 0u);
    const Gradient d = Decode(records[0]);
    EXPECT_EQ(d.brush, static_cast<uint32_t>(Words(*(at - 1))[2]));
    EXPECT_EQ(d.type, 2u);
    EXPECT_EQ(d.flags, uint32_t{PDF_EXT_GRADIENT_EXTEND_START | PDF_EXT_GRADIENT_BBOX});
    EXPECT_EQ(std::vector<double>(d.coords, d.coords + 4), (std::vector<double>{0, 0, 100, 0}));
    EXPECT_EQ(std::vector<double>(d.matrix, d.matrix + 6),
              (std::vector<double>{2, 0, 0, 2, 10, 20}));
    EXPECT_EQ(std::vector<double>(d.bbox, d.bbox + 4), (std::vector<double>{0, 0, 100, 50}));
    // A linear blend needs its two ends only.
    EXPECT_EQ(d.stops,
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x0000FF}, {65536, 0xFF0000}}));
    EXPECT_TRUE(Items(RunDocument(w, 0), kGradient).empty());
}

// Stops for curved and stitched functions: every colour of the shading,
// worked out here from the function, is within 1/255 per channel of the
// stops' interpolation, with at most 256 stops.
TEST(Shadings, StopsFollowTheFunctionWithinOneLevel) {
    struct Case {
        const char* function;
        double (*channel)(double t, int ch);  // 0 to 255
    } cases[] = {
        {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 2 >>",
         [](double t, int) { return 255 * t * t; }},
        {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] /N 0.5 >>",
         [](double t, int ch) {
             return 255 * std::sqrt(t) * (ch == 0 ? 1 : ch == 1 ? 0.5 : 0);
         }},
        {"<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1] /Functions [ "
         "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
         "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >> "
         "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 1] /N 1 >> ] >>",
         [](double t, int ch) {
             const double r[4] = {0, 0.3, 0.6, 1};
             const double c[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
             int i = t < 0.3 ? 0 : t < 0.6 ? 1 : 2;
             const double f = (t - r[i]) / (r[i + 1] - r[i]);
             return 255 * (c[i][ch] + f * (c[i + 1][ch] - c[i][ch]));
         }},
    };
    for (const Case& c : cases) {
        const PdfWriter w = ShadingPage(
            "/Sh sh",
            "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
            "/Function " +
                std::string(c.function) + " >> >>");
        const auto records = Items(RunDocument(w, VW_OPEN_EXT_GRADIENTS), kGradient);
        ASSERT_EQ(records.size(), 1u) << c.function;
        const Gradient d = Decode(records[0]);
        ASSERT_GE(d.stops.size(), 2u);
        EXPECT_LE(d.stops.size(), 256u);
        for (int i = 0; i <= 4096; ++i) {
            const double t = i / 4096.0;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(StopChannel(d, t, ch), c.channel(t, ch), 1.0)
                    << c.function << " t " << t << " channel " << ch;
        }
    }
}

// sh without BBox: as designed it paints nothing after W n; with the
// extension it fills the page, which the clip cuts down.
TEST(Shadings, ShWithoutBBoxFillsThePage) {
    const PdfWriter w = ShadingPage(
        "10 10 50 50 re W n /Sh sh",
        "/Shading << /Sh << /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 0 0 0 10] "
        "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >>");
    const auto with = RunDocument(w, VW_OPEN_EXT_GRADIENTS);
    const auto paints = Items(with, "O781");
    ASSERT_EQ(paints.size(), 2u) << "the clip, then the fill";
    EXPECT_EQ(paints[1], "O781 2");
    EXPECT_EQ(Items(with, kGradient).size(), 1u);
    EXPECT_EQ(Decode(Items(with, kGradient)[0]).type, 3u);
    const auto without = RunDocument(w, 0);
    EXPECT_EQ(Items(without, "O781").size(), 1u) << "the clip only";
}

// A shading pattern inside a form: its space is the pattern Matrix under the
// form's own space; every fill with the pattern gets the record.
TEST(Shadings, PatternShadingsArePlacedInTheFormsSpace) {
    PdfWriter w = ShadingPage("q 1 0 0 1 100 200 cm /Fm Do Q", "/XObject << /Fm 5 0 R >>");
    w.Stream(5,
             "/Type /XObject /Subtype /Form /BBox [0 0 99 99] /Matrix [2 0 0 2 0 0] "
             "/Resources << /Pattern << /P 6 0 R >> >>",
             "/Pattern cs /P scn 0 0 9 9 re f 20 20 9 9 re f");
    w.Object(6,
             "<< /PatternType 2 /Matrix [1 0 0 1 5 0] /Shading << /ShadingType 3 "
             "/ColorSpace /DeviceRGB /Coords [0 0 0 0 0 10] /Function << /FunctionType 2 "
             "/Domain [0 1] /C0 [1 1 1] /C1 [0 0 0] /N 1 >> >> >>");
    const auto records = Items(RunDocument(w, VW_OPEN_EXT_GRADIENTS), kGradient);
    ASSERT_EQ(records.size(), 2u) << "one per fill";
    EXPECT_EQ(records[0], records[1]);
    const Gradient d = Decode(records[0]);
    EXPECT_EQ(std::vector<double>(d.matrix, d.matrix + 6),
              (std::vector<double>{2, 0, 0, 2, 110, 200}));
    EXPECT_EQ(std::vector<double>(d.coords, d.coords + 6),
              (std::vector<double>{0, 0, 0, 0, 0, 10}));
}

// Function-based and mesh shadings, and shadings in spot colours.
TEST(Shadings, FlatAverageForFunctionAndMeshShadings) {
    PdfWriter w = ShadingPage(
        "/F sh /M sh /S sh",
        "/Shading << /F << /ShadingType 1 /ColorSpace /DeviceGray /Function 6 0 R >> /M 5 0 R "
        "/S << /ShadingType 2 /Coords [0 0 1 0] /ColorSpace [/Separation /Spot /DeviceCMYK "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>] "
        "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >>");
    // Two triangles of RGB vertices: 8-bit flags, coordinates, components.
    std::string mesh;
    const int vertices[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 6; ++i) {
        mesh += static_cast<char>(i < 3 ? 0 : (i == 3 ? 0 : 2));
        mesh += static_cast<char>(i * 10);
        mesh += static_cast<char>(i * 20);
        for (int c : vertices[i]) mesh += static_cast<char>(c);
    }
    w.Stream(5,
             "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
             "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]",
             mesh);
    w.Stream(6, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ pop }");
    // The spot colours need the functions extension too.
    const auto records =
        Items(RunDocument(w, VW_OPEN_EXT_GRADIENTS | VW_OPEN_EXT_FUNCTIONS), kGradient);
    ASSERT_EQ(records.size(), 3u);
    const Gradient f = Decode(records[0]), m = Decode(records[1]), s = Decode(records[2]);
    EXPECT_EQ(f.type, 1u);
    ASSERT_EQ(f.stops.size(), 1u);
    // x over a 16 x 16 grid: the mean of (i + 0.5) / 16 is one half, each
    // sample truncated to its level first.
    const uint32_t gray = f.stops[0].second & 0xFF;
    EXPECT_NEAR(gray, 127, 1);
    EXPECT_EQ(f.stops[0].second, gray * 0x010101u);
    EXPECT_EQ(m.type, 4u);
    ASSERT_EQ(m.stops.size(), 1u);
    EXPECT_EQ(m.stops[0].second, 85u | 85u << 8 | 85u << 16);
    // The spot shading goes through its tint transform: white to red.
    EXPECT_EQ(s.stops.front().second, 0xFFFFFFu);
    EXPECT_EQ(s.stops.back().second, 0x0000FFu);
}

}  // namespace
