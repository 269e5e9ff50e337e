// pdfimport svg in a real browser: headless Chromium renders the SVG of a
// page (paths, text labels and images as the filter delivered them), and the
// picture is compared with pdftoppm's rendering of the same page at the same
// size. The similarity works on downsampled greyscale "ink" blocks, inked or blank, so a missing,
// mirrored, shifted or mis-scaled drawing scores low while antialiasing, line widths and the weight
// of a substitute font do not matter.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/real_documents.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kord::test::HaveTool;
using kord::test::RunQuiet;

constexpr int kBlock = 12;  // pixels per block edge at 96 dpi (9 points)
constexpr double kPass = 0.8;
// Pages with gradients, patterns, opacity and pens, drawn with the graphics
// extensions.
constexpr double kGraphicsPass = 0.9;
constexpr double kGraphicsMean = 0.95;
constexpr double kInked = 8;  // mean ink of a block that holds a mark

// Greyscale ink (255 - luminance) of a PNG, row by row.
struct Ink {
    int width = 0, height = 0;
    std::vector<double> v;
    double at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

bool ReadPng(const fs::path& path, Ink* ink) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // Transparent areas composite onto white.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr)) return false;
    ink->width = static_cast<int>(image.width);
    ink->height = static_cast<int>(image.height);
    ink->v.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) ink->v[i] = 255.0 - pixels[i];
    return true;
}

// Mean ink per block.
Ink Downsample(const Ink& in) {
    Ink out;
    out.width = (in.width + kBlock - 1) / kBlock;
    out.height = (in.height + kBlock - 1) / kBlock;
    out.v.assign(static_cast<size_t>(out.width) * out.height, 0);
    std::vector<int> n(out.v.size(), 0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            size_t k = static_cast<size_t>(y / kBlock) * out.width + x / kBlock;
            out.v[k] += in.at(x, y);
            ++n[k];
        }
    // A block is inked or blank: how heavy a font or a line is drawn does not
    // count, where the marks are does.
    for (size_t k = 0; k < out.v.size(); ++k) out.v[k] = out.v[k] / n[k] > kInked ? 255 : 0;
    // A 3 x 3 box blur of the blocks: a mark that lands a few pixels off,
    // across a block edge, still meets its counterpart.
    Ink blurred = out;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int bx = std::clamp(x + dx, 0, out.width - 1),
                        by = std::clamp(y + dy, 0, out.height - 1);
                    sum += out.at(bx, by);
                }
            blurred.v[static_cast<size_t>(y) * out.width + x] = sum / 9;
        }
    return blurred;
}

// 1 - sum |a - b| / sum (a + b) over the blocks; 1 for two blank pages and
// 0 when the ink of one lies where the other has none.
double Similarity(const Ink& a, const Ink& b) {
    if (a.width != b.width || a.height != b.height) return 0;
    Ink da = Downsample(a), db = Downsample(b);
    double diff = 0, total = 0;
    for (size_t k = 0; k < da.v.size(); ++k) {
        diff += std::fabs(da.v[k] - db.v[k]);
        total += da.v[k] + db.v[k];
    }
    return total < 1e-9 ? 1.0 : 1.0 - diff / total;
}

// Picture transforms for the metric's own check.
Ink Mirrored(const Ink& in) {
    Ink out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.v[static_cast<size_t>(y) * in.width + x] = in.at(x, in.height - 1 - y);
    return out;
}
Ink Shifted(const Ink& in, int dx, int dy) {
    Ink out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int sx = x - dx, sy = y - dy;
            bool inside = sx >= 0 && sy >= 0 && sx < in.width && sy < in.height;
            out.v[static_cast<size_t>(y) * in.width + x] = inside ? in.at(sx, sy) : 0;
        }
    return out;
}
Ink Scaled(const Ink& in, double s) {
    Ink out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int sx = static_cast<int>(x / s), sy = static_cast<int>(y / s);
            bool inside = sx < in.width && sy < in.height;
            out.v[static_cast<size_t>(y) * in.width + x] = inside ? in.at(sx, sy) : 0;
        }
    return out;
}

class SvgRender : public testing::Test {
  protected:
    void SetUp() override {
        KORD_REQUIRE_OR_SKIP(HaveTool("chromium"), "chromium is not installed");
        KORD_REQUIRE_OR_SKIP(HaveTool("pdftoppm"), "pdftoppm (poppler-utils) is not installed");
        KORD_REQUIRE_OR_SKIP(HaveTool("qpdf"), "qpdf is not installed");
        if (std::getenv("KORD_KEEP_SVG")) dir_.Keep();
    }

    // The SVG of one page, rendered by Chromium at the reference's size (the
    // SVG's pt units at 96 CSS pixels per inch match 96 dpi).
    bool RenderSvg(const fs::path& pdf, int page, int width, int height, const fs::path& png) {
        fs::path out = dir_ / (pdf.stem().string() + "-svg");
        std::string cmd = std::string(KORD_PDFIMPORT) + " svg --pages " + std::to_string(page) +
                          "-" + std::to_string(page) + " '" + pdf.string() + "' -o '" +
                          out.string() + "'";
        RunQuiet(cmd);  // a document cut off (exit 1) is still drawn
        fs::path svg = out / ("p" + std::to_string(page) + ".svg");
        if (!fs::exists(svg)) return false;
        return RunQuiet(
                   "chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars "
                   "--force-device-scale-factor=1 --user-data-dir='" +
                   (dir_ / "chromium").string() + "' --window-size=" + std::to_string(width) + "," +
                   std::to_string(height) + " --screenshot='" + png.string() + "' 'file://" +
                   fs::absolute(svg).string() + "'") &&
               fs::exists(png);
    }
    bool RenderPdftoppm(const fs::path& pdf, int page, const fs::path& png) {
        fs::path stem = png;
        stem.replace_extension();
        return RunQuiet("pdftoppm -r 96 -cropbox -png -singlefile -f " + std::to_string(page) +
                        " -l " + std::to_string(page) + " '" + pdf.string() + "' '" +
                        stem.string() + "'");
    }
    // Similarity of the page's SVG with the reference; -1 when a step failed.
    double Compare(const fs::path& pdf, int page) {
        std::string tag = pdf.stem().string() + "-" + std::to_string(page);
        fs::path ours = dir_ / (tag + "-svg.png"), ref = dir_ / (tag + "-ref.png");
        bool rendered = RenderPdftoppm(pdf, page, ref);
        Ink a, b;
        if (!rendered || !ReadPng(ref, &b)) return -1;
        if (!RenderSvg(pdf, page, b.width, b.height, ours) || !ReadPng(ours, &a)) return -1;
        double s = Similarity(a, b);
        std::printf("similarity %-28s page %3d  %.3f\n", pdf.filename().c_str(), page, s);
        return s;
    }

    fs::path Fixture(const std::string& name, const std::string& content,
                     const std::string& page_extra = "") {
        fs::path path = dir_ / (name + ".pdf");
        std::ofstream(path, std::ios::binary)
            << kord::test::PdfWriter::SimpleDocument(1, content, page_extra).Build();
        return path;
    }

    // A one-page document of `content` with the page's `resources` and the
    // streams `objects` (numbered from 5: stream dictionary, data).
    fs::path Written(const std::string& name, const std::string& resources,
                     const std::string& content,
                     const std::vector<std::pair<std::string, std::string>>& objects) {
        kord::test::PdfWriter w;
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
        w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + resources +
                        " >> >>");
        w.Stream(4, "", content);
        int number = 5;
        for (const auto& [dict, data] : objects) w.Stream(number++, dict, data);
        w.Trailer("/Root 1 0 R");
        fs::path pdf = dir_ / (name + ".pdf");
        std::ofstream(pdf, std::ios::binary) << w.Build();
        return pdf;
    }

    struct Source {
        const kord::test::RealDocument& doc;
        std::vector<int> pages;
    };
    // Compares the pages of real documents, each at `pass` or better; the
    // similarities are added to `scores`.
    void CompareRealPages(const std::vector<Source>& sources, double pass,
                          std::vector<double>* scores) {
        std::vector<const kord::test::RealDocument*> docs;
        for (const Source& src : sources) docs.push_back(&src.doc);
        KORD_REQUIRE_REAL_DOCUMENTS(docs);
        for (const Source& src : sources) {
            fs::path plain = kord::test::UnpackRealDocument(src.doc, dir_.path(), "src-");
            ASSERT_FALSE(plain.empty()) << src.doc.path;
            const std::string name = plain.filename().string().substr(4);
            fs::path classic = kord::test::QpdfRewrite(plain, dir_ / name);
            ASSERT_FALSE(classic.empty()) << name;
            for (int page : src.pages) {
                double s = Compare(classic, page);
                EXPECT_GE(s, pass) << name << " page " << page;
                scores->push_back(s);
            }
        }
    }
    static double Mean(const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / static_cast<double>(v.size());
    }

    kord::test::TempDir dir_{"kord_svg"};
};

const char* kShapes =
    "50 600 200 100 re f 10 w 50 500 m 300 450 l 550 520 l S "
    "q 1 0 0 1 300 100 cm 0 0 m 100 0 l 100 100 l h f Q "
    "q 0.5 0 0 0.5 0 0 cm 100 100 m 200 300 300 300 400 100 c f Q "
    "q 0.7071 0.7071 -0.7071 0.7071 450 250 cm -40 -40 80 80 re f Q";

TEST_F(SvgRender, FixturesLookLikePdftoppm) {
    struct Case {
        const char* name;
        const char* content;
        const char* page_extra;
    } cases[] = {
        {"shapes", kShapes, ""},
        // A clip re-selected after Q: the second square is clipped again,
        // the third is drawn after the outer Q and is not.
        {"clips",
         "q 100 100 300 300 re W n q 1 0 0 1 0 0 cm 50 50 m 450 50 l 250 450 l h W n 0 0 612 792 "
         "re f "
         "Q 350 350 200 200 re f Q 450 600 100 100 re f",
         ""},
        {"evenodd",
         "100 100 400 400 re 200 200 200 200 re f* 100 600 100 100 re 120 620 60 60 re f", ""},
        {"strokes",
         "20 w 0 J 100 700 m 500 700 l S 2 J 100 650 m 500 650 l S 1 J 100 600 m 500 600 l S "
         "4 w [12 6] 0 d 100 500 m 500 500 l S [] 0 d 0 j 30 w 100 300 m 300 400 l 500 300 l S "
         "1 0 0 -1 0 792 cm 5 w 100 100 m 500 150 l S",
         ""},
        {"colours",
         "1 0 0 rg 50 600 200 100 re f 0 0 1 RG 12 w 50 500 m 550 500 l S 0.5 g 50 300 200 100 re "
         "f "
         "0 1 0 0 k 300 300 200 100 re f 0.2 0.6 0.2 rg 0 0 0.5 RG 6 w 100 100 400 100 re B",
         ""},
        {"rotated", kShapes, "/Rotate 90"},
        {"cropped", kShapes, "/CropBox [40 80 572 712]"},
    };
    for (const Case& c : cases) {
        double s = Compare(Fixture(c.name, c.content, c.page_extra), 1);
        EXPECT_GE(s, kPass) << c.name;
    }
}

// Image frames link the extracted images: an 8 x 4 RGB image drawn twice,
// both frames linking its one file.
TEST_F(SvgRender, ImageFramesShowTheExtractedImages) {
    std::string samples;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            samples += static_cast<char>(x % 2 ? 255 : 0);
            samples += static_cast<char>(y % 2 ? 255 : 0);
            samples += static_cast<char>(128);
        }
    fs::path pdf = Written("images", "/XObject << /Im0 5 0 R >>",
                           "0 0 1 rg 50 50 100 100 re f q 300 0 0 150 100 500 cm /Im0 Do Q "
                           "q 100 0 0 100 400 100 cm /Im0 Do Q",
                           {{"/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace "
                             "/DeviceRGB /BitsPerComponent 8",
                             samples}});
    EXPECT_GE(Compare(pdf, 1), kPass);
    EXPECT_TRUE(fs::exists(dir_ / "images-svg" / "p1-0.png"));
    EXPECT_FALSE(fs::exists(dir_ / "images-svg" / "p1-1.png")) << "written once, linked twice";
}

TEST_F(SvgRender, TheMetricCatchesMirroredShiftedAndScaledDrawings) {
    fs::path pdf = Fixture("shapes", kShapes);
    fs::path ref = dir_ / "ref.png";
    ASSERT_TRUE(RenderPdftoppm(pdf, 1, ref));
    Ink r;
    ASSERT_TRUE(ReadPng(ref, &r));
    std::printf("metric: mirrored %.3f, shifted right %.3f, shifted up %.3f, scaled %.3f\n",
                Similarity(r, Mirrored(r)), Similarity(r, Shifted(r, 40, 0)),
                Similarity(r, Shifted(r, 0, -40)), Similarity(r, Scaled(r, 1.2)));
    EXPECT_GT(Similarity(r, r), 0.999);
    EXPECT_LT(Similarity(r, Mirrored(r)), 0.5);
    // A shift of 30 points, or a scale of 1.2, fails the comparison.
    EXPECT_LT(Similarity(r, Shifted(r, 40, 0)), kPass);
    EXPECT_LT(Similarity(r, Shifted(r, 0, -40)), kPass);
    EXPECT_LT(Similarity(r, Scaled(r, 1.2)), kPass);
    Ink blank = r;
    for (double& v : blank.v) v = 0;
    EXPECT_LT(Similarity(r, blank), 0.01);
}

// Real documents: title pages, text, rules, boxes and diagrams. (Pages of
// dotted tables of contents are left out: their leaders are characters of a
// TeX math font that reach the host under other codes, so the SVG's leaders
// are not the reference's.)
TEST_F(SvgRender, RealDocumentPagesLookLikeTheirRendering) {
    using kord::test::RealDocumentAt;
    const std::vector<Source> sources = {
        {RealDocumentAt("/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"), {1, 8, 9, 11}},
        {RealDocumentAt("/usr/share/doc/valgrind/valgrind_manual.pdf.gz"), {1, 5, 6}},
        {RealDocumentAt("/usr/share/doc/libtasn1-doc/libtasn1.pdf"), {1, 11, 12}},
        {RealDocumentAt("/usr/share/doc/bzip2/manual.pdf.gz"), {2}},
        {RealDocumentAt("/usr/share/doc/nettle-dev/nettle.pdf.gz"), {1}},
    };
    std::vector<double> scores;
    CompareRealPages(sources, kPass, &scores);
}

// The graphics extensions drawn: axial and radial shadings through sh and a
// shading pattern, an uncoloured tiling pattern, translucent fills, dashes
// with butt caps, and an image turned and mirrored.
TEST_F(SvgRender, GradientsPatternsOpacityPensAndImageTransforms) {
    const std::string shadings =
        "/Resources << /Shading << /Ax << /ShadingType 2 /ColorSpace /DeviceRGB "
        "/Coords [100 0 500 0] /Extend [false false] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> /Ra << /ShadingType 3 /ColorSpace /DeviceGray "
        "/Coords [300 300 0 300 300 150] /Extend [true true] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [0.9] /C1 [0] /N 1 >> >> >> /ExtGState << /Half << /ca 0.4 /CA 0.5 "
        ">> >> >>";
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"axial", "q 50 550 500 150 re W n /Ax sh Q"},
        {"radial", "q 1 0 0 1 0 100 cm /Ra sh Q"},
        {"opacity",
         "0 0 1 rg 100 300 400 200 re f /Half gs 1 0 0 rg 200 100 200 500 re f 0 g 20 w "
         "50 650 m 550 650 l S"},
        {"dashes",
         "0 J 12 w [30 10 5 10] 0 d 50 600 m 550 600 l S [40] 20 d 50 400 m 550 400 l S "
         "[] 0 d 1 j 50 200 m 300 300 l 550 200 l S"},
    };
    for (const Case& c : cases) {
        double s = Compare(Fixture(c.name, c.content, shadings), 1);
        EXPECT_GE(s, kGraphicsPass) << c.name;
    }

    // A hatch cell filled in two colours, and an image under a turned and
    // mirrored matrix.
    std::string samples;
    for (int i = 0; i < 32; ++i) samples += static_cast<char>(i % 3 ? 0 : 255);
    fs::path pdf =
        Written("tiles",
                "/Pattern << /H 5 0 R >> /ColorSpace << /P [/Pattern /DeviceRGB] >> "
                "/XObject << /Im 6 0 R >>",
                "/P cs 1 0 0 /H scn 50 450 250 250 re f 0 0 1 /H scn 320 450 250 250 re f "
                "q 0 200 -300 0 400 50 cm /Im Do Q",
                {{"/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                  "/Resources << >> /Matrix [1 0 0 1 0 0]",
                  "4 w 0 0 m 20 20 l S"},
                 {"/Type /XObject /Subtype /Image /Width 4 /Height 8 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8",
                  samples}});
    EXPECT_GE(Compare(pdf, 1), kGraphicsPass);
}

// Documents made at test time by the producers of such graphics, and real
// pages of TikZ, pgfplots, circuitikz, baposter, gnuplot, Asymptote, groff
// and Ghostscript files.
TEST_F(SvgRender, ProducersOfShadingsPatternsAndOpacityLookLikeTheirRendering) {
    // Each producer: the tool, its input file and text, the command run in
    // the test's directory, and the PDF it makes.
    struct Producer {
        const char* tool;
        const char* input;
        std::string text;
        std::string command;
        const char* output;
    };
    const Producer producers[] = {
        {"pdflatex", "tikz.tex",
         "\\documentclass{article}\\usepackage{tikz}\\usetikzlibrary{patterns}"
         "\\begin{document}\\begin{tikzpicture}"
         "\\shade[left color=red,right color=blue] (0,0) rectangle (3,2);"
         "\\shade[ball color=green] (5,1) circle (1);"
         "\\fill[red,opacity=0.4] (1,1) circle (1.2);"
         "\\draw[line width=2pt,dash pattern=on 5pt off 2pt] (0,-1) -- (6,-1);"
         "\\fill[pattern=north east lines,pattern color=blue] (0,-4) rectangle (3,-2);"
         "\\node[draw,rotate=30] at (5,-4) {Rotated label};"
         "\\end{tikzpicture}\\end{document}\n",
         "timeout 120 pdflatex -interaction=batchmode tikz.tex", "tikz.pdf"},
        {"gnuplot", "", "",
         "gnuplot -e \"set terminal pdfcairo; set output 'hist.pdf'; "
         "set style fill pattern 2 border; plot [0:6] sin(x) + 1.5 with boxes, "
         "cos(x) + 1 with boxes fs pattern 5\"",
         "hist.pdf"},
        {"python3", "plot.py",
         "import matplotlib\nmatplotlib.use('pdf')\nimport matplotlib.pyplot as plt\n"
         "fig, ax = plt.subplots(figsize=(5, 4))\n"
         "ax.bar([0, 1, 2], [3, 1, 2], alpha=0.5, hatch='x', edgecolor='black')\n"
         "ax.plot([0, 2], [2.5, 0.5], ':', lw=3, color='green', alpha=0.7)\n"
         "fig.savefig('plot.pdf')\n",
         "/usr/bin/python3 plot.py", "plot.pdf"},
        {"soffice", "draw.fodg",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.graphics\"><office:styles>"
         "<draw:gradient draw:name=\"g\" draw:style=\"radial\" draw:cx=\"50%\" "
         "draw:cy=\"50%\" draw:start-color=\"#ffff00\" draw:end-color=\"#008000\" "
         "draw:border=\"0%\"/></office:styles><office:automatic-styles>"
         "<style:style style:name=\"a\" style:family=\"graphic\"><style:graphic-properties "
         "draw:fill=\"gradient\" draw:fill-gradient-name=\"g\" draw:stroke=\"none\"/>"
         "</style:style></office:automatic-styles><office:body><office:drawing>"
         "<draw:page draw:name=\"p\"><draw:ellipse draw:style-name=\"a\" svg:x=\"3cm\" "
         "svg:y=\"3cm\" svg:width=\"12cm\" svg:height=\"8cm\"/></draw:page>"
         "</office:drawing></office:body></office:document>\n",
         "timeout 120 soffice -env:UserInstallation=file://" + dir_.str() +
             "/lo-profile --headless --convert-to pdf draw.fodg",
         "draw.pdf"},
        {"gs", "spot.ps",
         "%!PS\n[/Separation (Spot) /DeviceCMYK {0 exch dup 0.5 mul 0}] setcolorspace\n"
         "1 setcolor 72 72 200 100 rectfill 0.5 setcolor 72 200 200 100 rectfill\n"
         "showpage\n",
         "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=spot.pdf spot.ps",
         "spot.pdf"},
    };
    std::vector<fs::path> made;
    for (const Producer& p : producers) {
        if (!HaveTool(p.tool)) continue;
        if (*p.input) std::ofstream(dir_ / p.input) << p.text;
        RunQuiet("cd '" + dir_.str() + "' && " + p.command);
        made.push_back(dir_ / p.output);
    }
    std::vector<double> scores;
    for (const fs::path& pdf : made) {
        if (!fs::exists(pdf)) {
            std::printf("skipped %s: its producer made no PDF\n", pdf.filename().c_str());
            continue;
        }
        double s = Compare(pdf, 1);
        EXPECT_GE(s, kGraphicsPass) << pdf.filename();
        scores.push_back(s);
    }
    using kord::test::RealDocumentAt;
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    CompareRealPages(
        {
            {RealDocumentAt(tex + "tikzpingus/tikzpingus-doc.pdf"), {1, 5, 10, 12, 20}},
            {RealDocumentAt(tex + "pgfplots/pgfplotsexample.pdf"), {1}},
            {RealDocumentAt(tex + "pgfplots/pgfplots.pdf"), {1, 20, 50, 100, 150}},
            {RealDocumentAt(tex + "circuitikz/circuitikzmanual.pdf"), {1, 10, 30, 50}},
            {RealDocumentAt(tex + "tikz-among-us/tikz-among-us.pdf"), {1, 3, 5, 8}},
            {RealDocumentAt(tex + "tikz-3dplot/tikz-3dplot_documentation.pdf"), {1, 5, 10, 20}},
            {RealDocumentAt(tex + "xebaposter/poster.pdf"), {1}},
            {RealDocumentAt(tex + "xebaposter/xebaposter-doc.pdf"), {1}},
            {RealDocumentAt(tex + "gnuplottex/gnuplottex.pdf"), {3, 4, 6, 7, 8}},
            {RealDocumentAt("/usr/share/doc/gnuplot/gnuplot.pdf"), {1, 50, 100}},
            {RealDocumentAt("/usr/share/doc/asymptote/CAD.pdf"), {1, 2, 3}},
            {RealDocumentAt("/usr/share/doc/groff-base/pdf/pdfmark.pdf.gz"), {1, 3}},
            {RealDocumentAt("/usr/share/doc/groff-base/examples/mom/slide-demo.pdf.gz"), {1, 3}},
            {RealDocumentAt("/usr/share/doc/texlive-doc/dvipdfm/transistor.pdf"), {1}},
        },
        kGraphicsPass, &scores);
    std::printf("graphics pages: %zu, mean similarity %.3f\n", scores.size(), Mean(scores));
    if (scores.size() > 10) {
        EXPECT_GE(Mean(scores), kGraphicsMean);
    }
}

}  // namespace
