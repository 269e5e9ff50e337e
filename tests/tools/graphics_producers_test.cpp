// The graphics extensions on documents made at test time by the producers
// that make such files: TikZ shadings, opacity, dash patterns, patterns and
// deep scopes through pdflatex; gnuplot's hatched boxes (pdfcairo);
// matplotlib's alpha, dashes and hatches; LibreOffice Draw gradients,
// transparency and dashes; Ghostscript spot colours. Each document is read
// through the recorder with every extension and checked for what its
// producer put in; with the bits clear the designed records alone come.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "host/driver/driver.h"
#include "tests/filters/pdf/graphics/graphics_fixture.h"
#include "tests/support/commands.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using graphics_test::CompactGraphics;
using graphics_test::Items;
using graphics_test::Words;
using graphics_test::WordsDouble;
using kord::test::HaveTool;
using kord::test::RunQuiet;

// Compact lines begin with a letter and a record number, as in "O781 2" below. Building the
// prefixes from the header's constants keeps these tests in step with its numbering.
const std::string kGradient = "A" + std::to_string(PDF_EXT_ATTR_GRADIENT);
const std::string kTilingFill = "A" + std::to_string(PDF_EXT_ATTR_TILING_FILL);
const std::string kOpacity = "A" + std::to_string(PDF_EXT_ATTR_OPACITY);
const std::string kPen = "A" + std::to_string(PDF_EXT_ATTR_PEN);
const std::string kCell = "O" + std::to_string(PDF_EXT_OBJ_PATTERN_BEGIN);

// Each test makes a document with one producer, requires that the file exists, and reads the calls
// back through Graphics. Most read it a second time without the extensions to pin down what then
// changes.
class GraphicsProducers : public testing::Test {
  protected:
    void SetUp() override { KORD_REQUIRE_OR_SKIP(HaveTool("qpdf"), "qpdf is not installed"); }

    // The compact graphics calls of a made document (rewritten with classic
    // cross-reference tables), with every extension or none.
    std::vector<std::string> Graphics(const fs::path& pdf, bool extensions = true) {
        // The suffix keeps the copy apart from its source: tikz.pdf becomes tikz-c.pdf. Reading
        // the same document with and without extensions uses the same copy path twice.
        const fs::path classic =
            kord::test::QpdfRewrite(pdf, dir_ / (pdf.stem().string() + "-c.pdf"));
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed rewrite is
        // recorded here and the function goes on.
        EXPECT_FALSE(classic.empty()) << pdf;
        kord::DriveOptions options;
        options.extensions = extensions ? VW_OPEN_EXTENSIONS : 0;
        options.no_images = true;
        return CompactGraphics(kord::DriveFile(classic.string(), options).lines);
    }
    fs::path Latex(const std::string& name, const std::string& body) {
        // The body goes inside one tikzpicture, so callers pass drawing commands alone. The stream
        // closes at the end of the statement, before pdflatex starts.
        std::ofstream(dir_ / (name + ".tex"))
            << "\\documentclass{article}\\usepackage{tikz}\\usetikzlibrary{patterns}"
               "\\begin{document}\\begin{tikzpicture}" +
                   body + "\\end{tikzpicture}\\end{document}\n";
        RunQuiet("cd '" + dir_.str() + "' && timeout 120 pdflatex -interaction=batchmode " + name +
                 ".tex");
        // The path comes back whether or not pdflatex made the file; the caller has to test that
        // it exists. Batch mode keeps pdflatex from waiting for input on an error.
        return dir_ / (name + ".pdf");
    }
    // The first pen record with dashes, as its dash count and values.
    static std::vector<double> FirstDashes(const std::vector<std::string>& g) {
        for (const std::string& pen : Items(g, kPen)) {
            // Word 22 is the dash count, and the lengths are doubles of two words each from word 6
            // on. Four dashes are read at words 6, 8, 10 and 12. Pens with a count of zero are
            // solid and passed over.
            const std::vector<int64_t> w = Words(pen);
            if (w[22] == 0) continue;
            std::vector<double> d;
            for (int64_t i = 0; i < w[22]; ++i) d.push_back(WordsDouble(w, 6 + 2 * i));
            return d;
        }
        return {};
    }
    // Gathers one word of the opacity records as a set, so repeated values count once. The tests
    // look in word 0 for the opacity of fills and in word 1 for that of lines, both on a scale of
    // 0 to 255.
    static std::set<uint32_t> OpacityValues(const std::vector<std::string>& g, int which) {
        std::set<uint32_t> out;
        for (const std::string& o : Items(g, kOpacity))
            out.insert(static_cast<uint32_t>(Words(o)[which]));
        return out;
    }

    kord::test::TempDir dir_{"kord_graphics_producers"};
};

TEST_F(GraphicsProducers, TikzShadingsOpacityDashesAndPatterns) {
    KORD_REQUIRE_OR_SKIP(HaveTool("pdflatex"), "pdflatex is not installed");
    const fs::path pdf =
        Latex("tikz",
              "\\shade[left color=red,right color=blue] (0,0) rectangle (3,2);"
              "\\shade[ball color=green] (5,1) circle (1);"
              "\\fill[red,opacity=0.4] (1,1) circle (1.2);"
              "\\draw[dash pattern=on 5pt off 2pt on 1pt off 2pt] (0,-1) -- (6,-1);"
              "\\fill[pattern=north east lines,pattern color=blue] (0,-4) rectangle (3,-2);");
    KORD_REQUIRE_OR_SKIP(fs::exists(pdf), "pdflatex made no PDF (tikz missing?)");
    const auto g = Graphics(pdf);
    std::set<uint32_t> types;
    for (const std::string& r : Items(g, kGradient)) {
        const std::vector<int64_t> w = Words(r);
        // Word 2 is the shading type with PDF's own numbers, 2 for axial and 3 for radial, and
        // word 36 is the number of colour stops.
        types.insert(static_cast<uint32_t>(w[2]));
        EXPECT_GE(w[36], 2) << "colour stops";
    }
    EXPECT_EQ(types, (std::set<uint32_t>{2, 3})) << "the axial and the ball shading";
    // The axial shading runs from red to blue.
    const std::vector<int64_t> axial = Words(Items(g, kGradient)[0]);
    // Stops take two words each, with the colour of the first in word 39. The last colour is at 37
    // + 2n: word 41 for two stops, word 43 for three.
    const uint32_t first = static_cast<uint32_t>(axial[39]);
    const uint32_t last = static_cast<uint32_t>(axial[37 + 2 * axial[36]]);
    // Colours hold red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. Comparing sets
    // accepts the gradient in either direction.
    EXPECT_EQ(std::set<uint32_t>({first, last}), (std::set<uint32_t>{0x0000FF, 0xFF0000}));
    // 0.4 * 255 = 102.
    EXPECT_TRUE(OpacityValues(g, 0).count(102)) << "opacity 0.4";
    const std::vector<double> dashes = FirstDashes(g);
    ASSERT_EQ(dashes.size(), 4u);
    // TeX has 72.27 points to the inch and PDF has 72, so 5pt becomes about 4.981. The tolerance
    // of 0.01 is smaller than the difference of 0.019, so an unconverted 5 would fail.
    EXPECT_NEAR(dashes[0], 5 * 72 / 72.27, 0.01) << "5pt in page units";
    // The pattern library's hatch: an uncoloured cell, filled in blue.
    const auto cells = Items(g, kCell);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(Words(cells[0])[1], 2) << "uncoloured";
    const auto fills = Items(g, kTilingFill);
    ASSERT_EQ(fills.size(), 1u);
    // Word 0 is the id that ties a fill to its cell. An uncoloured cell brings no colour of its
    // own, so the colour stands in word 2 of the fill.
    EXPECT_EQ(Words(fills[0])[0], Words(cells[0])[0]);
    EXPECT_EQ(Words(fills[0])[2], 0xFF0000) << "blue";
    const auto designed = Graphics(pdf, false);
    EXPECT_TRUE(Items(designed, kGradient).empty() && Items(designed, kCell).empty() &&
                Items(designed, kOpacity).empty() && Items(designed, kPen).empty());
}

// Scopes nested deeper than five q levels: in the fifth scope, the shape
// drawn after the deeper scopes is placed as the one drawn before them with
// the deep-state extension.
TEST_F(GraphicsProducers, TikzDeepScopesEndWhereTheyBegan) {
    KORD_REQUIRE_OR_SKIP(HaveTool("pdflatex"), "pdflatex is not installed");
    std::string scopes;
    // "transform canvas" writes the transform into the PDF as a matrix change. An ordinary TikZ
    // shift or rotate would be worked into the coordinates by TeX and leave no graphics state to
    // restore.
    for (int i = 0; i < 5; ++i)
        scopes += "\\begin{scope}[transform canvas={shift={(0.5,0.3)},rotate=5}]";
    scopes += "\\fill (0,0) rectangle (1,1);";
    // The four deeper scopes hold just a stroked line, so the two rectangles are the fills to
    // compare. Both are drawn in the fifth scope with the same coordinates.
    for (int i = 0; i < 4; ++i)
        scopes += "\\begin{scope}[transform canvas={shift={(0.5,0.3)},rotate=5}]";
    scopes += "\\draw (0,0) -- (1,0);";
    for (int i = 0; i < 4; ++i) scopes += "\\end{scope}";
    scopes += "\\fill (0,0) rectangle (1,1);";
    for (int i = 0; i < 5; ++i) scopes += "\\end{scope}";
    const fs::path pdf = Latex("deep", scopes);
    KORD_REQUIRE_OR_SKIP(fs::exists(pdf), "pdflatex made no PDF (tikz missing?)");
    auto fills = [](const std::vector<std::string>& g) {
        // Each fill's transform entry and its points.
        std::vector<std::string> out;
        std::string transform;
        for (size_t i = 0; i < g.size(); ++i) {
            // The latest transform record stays in force until another one arrives, so it is
            // carried along from fill to fill.
            if (g[i].rfind("A265 ", 0) == 0) transform = g[i];
            if (g[i] == "O781 2") {
                std::string points;
                // Walks back from the fill to the nearest O778 record and puts each O787 line in
                // front of those found so far, which restores their drawing order. The condition
                // tests j before lowering it, so the first line looked at is i - 1 and index 0 is
                // still reached.
                for (size_t j = i; j-- > 0 && g[j].rfind("O778", 0) != 0;)
                    if (g[j].rfind("O787 ", 0) == 0) points = g[j] + points;
                out.push_back(transform + " " + points);
            }
        }
        return out;
    };
    const auto deep = fills(Graphics(pdf));
    ASSERT_EQ(deep.size(), 2u);
    // Equal strings mean the same transform and the same points, so the state after the four inner
    // scopes is the one from before them.
    EXPECT_EQ(deep[0], deep[1]);
    const auto designed = fills(Graphics(pdf, false));
    ASSERT_EQ(designed.size(), 2u);
    // Pins the behaviour without the extension, where the second fill is expected to keep a
    // different transform. A change that makes the two equal will fail here.
    EXPECT_NE(designed[0], designed[1]) << "five levels: the deeper scopes' transforms stay";
}

TEST_F(GraphicsProducers, GnuplotHatchedBoxesAreTilingCells) {
    KORD_REQUIRE_OR_SKIP(HaveTool("gnuplot"), "gnuplot is not installed (gnuplot-nox)");
    const fs::path pdf = dir_ / "hist.pdf";
    RunQuiet("cd '" + dir_.str() +
             "' && gnuplot -e \"set terminal pdfcairo; set output 'hist.pdf'; "
             "set style fill pattern 2 border; plot [0:6] sin(x) + 1.5 "
             "with boxes, cos(x) + 1 with boxes fs pattern 5\"");
    KORD_REQUIRE_OR_SKIP(fs::exists(pdf), "gnuplot made no PDF (pdfcairo missing?)");
    const auto g = Graphics(pdf);
    const auto cells = Items(g, kCell);
    const auto fills = Items(g, kTilingFill);
    ASSERT_FALSE(cells.empty());
    ASSERT_FALSE(fills.empty());
    std::set<int64_t> delivered;
    for (const std::string& c : cells) delivered.insert(Words(c)[0]);
    // Several fills may share a cell, so the test asks that each fill names a delivered cell, not
    // that the counts agree.
    for (const std::string& f : fills) EXPECT_TRUE(delivered.count(Words(f)[0])) << f;
    // A cell holds the hatch it draws.
    auto begin = std::find(g.begin(), g.end(), cells[0]);
    // The end record is matched with the cell's id, so the range from begin to end is that of the
    // first cell and not of another one.
    auto end = std::find(
        begin, g.end(),
        "O" + std::to_string(PDF_EXT_OBJ_PATTERN_END) + " " + std::to_string(Words(cells[0])[0]));
    ASSERT_NE(end, g.end());
    EXPECT_NE(
        std::find_if(begin, end, [](const std::string& l) { return l.rfind("O775 ", 0) == 0; }),
        end);
    EXPECT_TRUE(Items(Graphics(pdf, false), kCell).empty());
}

TEST_F(GraphicsProducers, MatplotlibAlphaDashesAndHatches) {
    // The system interpreter is preferred because a python3 found first on the path may be a
    // separate installation that lacks the distribution's matplotlib package.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    KORD_REQUIRE_OR_SKIP(RunQuiet(python + " -c 'import matplotlib'"),
                         "matplotlib is not installed (python3-matplotlib)");
    // The pdf backend is chosen before pyplot is imported, so the script needs no display.
    std::ofstream(dir_ / "plot.py")
        << "import matplotlib\nmatplotlib.use('pdf')\nimport matplotlib.pyplot as plt\n"
           "fig, ax = plt.subplots(figsize=(4, 3))\n"
           "ax.plot([0, 1, 2], [0, 1, 0], '--', lw=2, alpha=0.6)\n"
           "ax.fill_between([0, 1, 2], [0, 0.5, 0], alpha=0.3, color='red', hatch='//')\n"
           "fig.savefig('plot.pdf')\n";
    RunQuiet("cd '" + dir_.str() + "' && " + python + " plot.py");
    const fs::path pdf = dir_ / "plot.pdf";
    KORD_REQUIRE_OR_SKIP(fs::exists(pdf), "matplotlib made no PDF");
    const auto g = Graphics(pdf);
    EXPECT_TRUE(OpacityValues(g, 1).count(153)) << "the line's alpha 0.6";
    // 0.3 * 255 = 76.5, which is rounded up to 77; the line's 0.6 gives exactly 153.
    EXPECT_TRUE(OpacityValues(g, 0).count(77)) << "the area's alpha 0.3";
    // A dashed line needs at least one dash and one gap. The lengths are left open, as they are
    // matplotlib's choice.
    EXPECT_GE(FirstDashes(g).size(), 2u) << "the dashed line";
    EXPECT_FALSE(Items(g, kCell).empty()) << "the hatch";
}

TEST_F(GraphicsProducers, LibreOfficeGradientsTransparencyAndDashes) {
    KORD_REQUIRE_OR_SKIP(HaveTool("soffice"), "soffice is not installed");
    // A flat XML drawing with three shapes: a rectangle with a red to blue gradient, a dashed
    // line, and a half-transparent rectangle that overlaps the first. The checks below rest on
    // these styles, so a change here has to be carried over to them.
    std::ofstream(dir_ / "shapes.fodg")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.graphics\">"
           "<office:styles><draw:gradient draw:name=\"g1\" draw:style=\"linear\" "
           "draw:start-color=\"#ff0000\" draw:end-color=\"#0000ff\" draw:start-intensity=\"100%\" "
           "draw:end-intensity=\"100%\" draw:angle=\"0\" draw:border=\"0%\"/>"
           "<draw:stroke-dash draw:name=\"d1\" draw:style=\"rect\" draw:dots1=\"1\" "
           "draw:dots1-length=\"0.2cm\" draw:dots2=\"1\" draw:dots2-length=\"0.05cm\" "
           "draw:distance=\"0.1cm\"/></office:styles><office:automatic-styles>"
           "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties "
           "draw:fill=\"gradient\" draw:fill-gradient-name=\"g1\" "
           "draw:stroke=\"none\"/></style:style>"
           "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties "
           "draw:fill=\"none\" draw:stroke=\"dash\" draw:stroke-dash=\"d1\" "
           "svg:stroke-width=\"0.05cm\" "
           "svg:stroke-color=\"#000000\"/></style:style>"
           "<style:style style:name=\"gr3\" style:family=\"graphic\"><style:graphic-properties "
           "draw:fill=\"solid\" draw:fill-color=\"#3366ff\" draw:opacity=\"50%\" "
           "draw:stroke=\"none\"/>"
           "</style:style></office:automatic-styles><office:body><office:drawing><draw:page "
           "draw:name=\"p1\"><draw:rect draw:style-name=\"gr1\" svg:x=\"2cm\" svg:y=\"2cm\" "
           "svg:width=\"8cm\" svg:height=\"4cm\"/><draw:line draw:style-name=\"gr2\" "
           "svg:x1=\"2cm\" "
           "svg:y1=\"9cm\" svg:x2=\"15cm\" svg:y2=\"9cm\"/><draw:rect draw:style-name=\"gr3\" "
           "svg:x=\"5cm\" svg:y=\"3cm\" svg:width=\"8cm\" svg:height=\"4cm\"/></draw:page>"
           "</office:drawing></office:body></office:document>\n";
    RunQuiet("cd '" + dir_.str() + "' && timeout 120 soffice -env:UserInstallation=file://" +
             dir_.str() + "/lo-profile --headless --convert-to pdf shapes.fodg");
    const fs::path pdf = dir_ / "shapes.pdf";
    KORD_REQUIRE_OR_SKIP(fs::exists(pdf), "soffice made no PDF (libreoffice-draw missing?)");
    const auto g = Graphics(pdf);
    const auto gradients = Items(g, kGradient);
    ASSERT_EQ(gradients.size(), 1u);
    const std::vector<int64_t> w = Words(gradients[0]);
    EXPECT_EQ(w[2], 2) << "axial";
    const uint32_t first = static_cast<uint32_t>(w[39]);
    // The same stop layout as in the TikZ test: the last colour is at 37 + 2n.
    const uint32_t last = static_cast<uint32_t>(w[37 + 2 * w[36]]);
    EXPECT_EQ(std::set<uint32_t>({first, last}), (std::set<uint32_t>{0x0000FF, 0xFF0000}));
    // The gradient is painted (as designed its sh, clipped and without
    // BBox, paints nothing).
    auto at = std::find(g.begin(), g.end(), gradients[0]);
    EXPECT_NE(std::find(at, g.end(), "O781 2"), g.end());
    // 0.5 * 255 = 127.5, which is rounded up to 128.
    EXPECT_TRUE(OpacityValues(g, 0).count(128)) << "50% opacity";
    EXPECT_GE(FirstDashes(g).size(), 2u);
}

// Ghostscript keeps a PostScript tint transform as a calculator function:
// 0 t t/2 0 in CMYK for tint t.
TEST_F(GraphicsProducers, GhostscriptSpotColoursThroughTheirTransforms) {
    KORD_REQUIRE_OR_SKIP(HaveTool("gs"), "gs is not installed");
    // The tint transform leaves four CMYK values on the stack: for tint t it pushes 0 beneath t,
    // copies t, halves the copy and adds 0. The page then paints one rectangle at tint 1 and one
    // at tint 0.5.
    std::ofstream(dir_ / "spot.ps")
        << "%!PS\n[/Separation (Spot) /DeviceCMYK {0 exch dup 0.5 mul 0}] setcolorspace\n"
           "1 setcolor 72 72 200 100 rectfill 0.5 setcolor 72 200 200 100 rectfill\nshowpage\n";
    RunQuiet("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + dir_.str() +
             "/spot.pdf' '" + dir_.str() + "/spot.ps'");
    const fs::path pdf = dir_ / "spot.pdf";
    KORD_REQUIRE_OR_SKIP(fs::exists(pdf), "gs made no PDF");
    // Word 1 of a brush record is its colour, and the list keeps drawing order, so the full tint
    // comes first.
    auto brushes = [](const std::vector<std::string>& g) {
        std::vector<int64_t> out;
        for (const std::string& b : Items(g, "A258")) out.push_back(Words(b)[1]);
        return out;
    };
    // Tint 1: magenta 255 and yellow 127; tint 0.5: 127 and 63.
    EXPECT_EQ(brushes(Graphics(pdf)),
              (std::vector<int64_t>{0xFF | 0 << 8 | 128 << 16, 0xFF | 128 << 8 | 192 << 16}));
    // Without the extensions both rectangles come out in the same mid grey, whatever their tint.
    EXPECT_EQ(brushes(Graphics(pdf, false)), (std::vector<int64_t>{0x808080, 0x808080}));
}

}  // namespace
