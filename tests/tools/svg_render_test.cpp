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
    kord::test::PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    w.Object(3,
             "<< /Type /Page /Parent 2 0 R /Contents 4 0 R "
             "/Resources << /XObject << /Im0 5 0 R >> >> >>");
    w.Stream(4, "",
             "0 0 1 rg 50 50 100 100 re f q 300 0 0 150 100 500 cm /Im0 Do Q "
             "q 100 0 0 100 400 100 cm /Im0 Do Q");
    w.Stream(5,
             "/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8",
             samples);
    w.Trailer("/Root 1 0 R");
    fs::path pdf = dir_ / "images.pdf";
    std::ofstream(pdf, std::ios::binary) << w.Build();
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
    struct Source {
        const kord::test::RealDocument& doc;
        std::vector<int> pages;
    };
    using kord::test::RealDocumentAt;
    const Source sources[] = {
        {RealDocumentAt("/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"), {1, 8, 9, 11}},
        {RealDocumentAt("/usr/share/doc/valgrind/valgrind_manual.pdf.gz"), {1, 5, 6}},
        {RealDocumentAt("/usr/share/doc/libtasn1-doc/libtasn1.pdf"), {1, 11, 12}},
        {RealDocumentAt("/usr/share/doc/bzip2/manual.pdf.gz"), {2}},
        {RealDocumentAt("/usr/share/doc/nettle-dev/nettle.pdf.gz"), {1}},
    };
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
            EXPECT_GE(s, kPass) << name << " page " << page;
        }
    }
}

}  // namespace
