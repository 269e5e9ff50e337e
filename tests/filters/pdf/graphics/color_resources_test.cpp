// Colour spaces and patterns named in the page's resources, read through the
// content stream: cs, sc, scn, SCN, the file position, and Indexed spaces
// across saved and restored positions.
#include "tests/filters/pdf/graphics/color_fixture.h"

namespace color_test {
namespace {

// Runs the page's content with a text label open, so that the text colour
// reaches the recorder. Content ends with "9 w": a failing handler ends the
// document before it.
struct PageRun {
    explicit PageRun(PdfWriter w, uint32_t options = 0) : doc(w, options) {
        EXPECT_EQ(doc.open_status, 0);
        EXPECT_EQ(doc.Section(), 0);
        doc.shape()->work.path_mode = PDF_PATH_LABEL_OPEN;
        doc.recorder.Clear();
        doc.Read();
    }
    Shape* shape() { return doc.shape(); }
    std::vector<std::string> TextColors() {
        std::vector<std::string> out;
        for (const auto& l : doc.Calls("SOSetTextColor")) out.push_back(Field(l, "color"));
        return out;
    }
    bool Failed() { return doc.shape()->saved.line_width != 9; }
    ColorDoc doc;
};

const std::string kSpaces =
    "/ColorSpace << /Pal [/Indexed /DeviceRGB 1 <FF000000FF00>] /Rgb /DeviceRGB "
    "/N3 [/ICCBased 5 0 R] /N2 [/ICCBased 6 0 R] /Spot [/Separation /S /DeviceGray 7 0 R] "
    "/Bad [/Indexed /Indexed 1 <00>] >>";

PdfWriter Spaces(const std::string& content) {
    PdfWriter w = OnePage(kSpaces, content + " 9 w");
    w.Object(5, "<< /N 3 /Length 0 >>\nstream\n\nendstream");
    w.Object(6, "<< /N 2 /Length 0 >>\nstream\n\nendstream");
    w.Object(7, "<< >>");
    return w;
}

TEST(ColorResources, CsReadsNamedSpacesAndScConvertsInThem) {
    PageRun r(
        Spaces("/Pal cs 1 sc /Rgb CS 0 0 1 SC /N3 cs 0 1 0 sc /DeviceCMYK cs 0 0 0 1 sc "
               "/Spot cs 0.5 sc"));
    EXPECT_EQ(r.TextColors(), (std::vector<std::string>{"65280", "65280", "0", "8421504"}));
    EXPECT_EQ(r.shape()->saved.stroke_cs.type, uint32_t{PDF_CS_DEVICE_RGB});
    EXPECT_EQ(r.shape()->saved.stroke_color, 0xFF0000u);
    EXPECT_EQ(r.shape()->saved.fill_cs.type, uint32_t{PDF_CS_SEPARATION});
    EXPECT_EQ(r.shape()->saved.fill_color, 0x808080u);
}

TEST(ColorResources, ResourceLookupsThatFailEndTheDocument) {
    struct Case {
        std::string resources, content;
        bool fails;
        uint32_t type;
    } cases[] = {
        // No ColorSpace dictionary: success, the record stays a resource space.
        {"/Font << >>", "/CS0 cs", false, PDF_CS_RESOURCE},
        {kSpaces, "/Missing cs", true, PDF_CS_RESOURCE},
        {kSpaces, "/Bad cs", true, PDF_CS_INDEXED},
        {kSpaces, "/Rgb cs", false, PDF_CS_DEVICE_RGB},
        {"/ColorSpace << /A /CS0 >>", "/A cs", false, PDF_CS_NONE},
        {"/ColorSpace << /A 5 >>", "/A cs", false, PDF_CS_RESOURCE},
    };
    for (auto& c : cases) {
        PageRun r(OnePage(c.resources, c.content + " 9 w"));
        EXPECT_EQ(r.Failed(), c.fails) << c.content;
        EXPECT_EQ(r.shape()->saved.fill_cs.type, c.type) << c.content;
    }
    // A page without Resources: the lookup's status.
    PageRun none(PdfWriter::SimpleDocument(1, "/CS0 cs 1 0 0 rg 9 w"));
    EXPECT_TRUE(none.Failed());
    EXPECT_EQ(none.shape()->saved.fill_color, 0u);
}

TEST(ColorResources, ScnAndSCNReadIccSpacesAndGiveGrayElsewhere) {
    PageRun r(
        Spaces("/N3 cs 1 0 0 scn /Rgb cs 1 0 0 scn /N2 cs 1 1 scn "
               "/N3 CS 0 0 1 SCN"));
    // ICCBased N 3 follows; DeviceRGB and N 2 give gray 128 with black text.
    EXPECT_EQ(r.TextColors(), (std::vector<std::string>{"255", "0", "0"}));
    EXPECT_EQ(r.shape()->saved.fill_color, 0x808080u);
    EXPECT_EQ(r.shape()->saved.stroke_color, 0xFF0000u);
    PageRun s(Spaces("/Rgb CS 0 0 1 SCN"));
    EXPECT_EQ(s.shape()->saved.stroke_color, 0xC0C0C0u);
}

PdfWriter Patterns(const std::string& content) {
    PdfWriter w = OnePage(
        "/Pattern << /P0 5 0 R /P1 << /PatternType 2 /Shading << /ShadingType 3 >> >> "
        "/P2 << /PatternType 2 /Shading 6 0 R >> /P3 << /PatternType 7 >> "
        "/P4 << /PatternType 2 >> /P5 << /PatternType 2 /Shading << /Function 1 >> >> >>",
        content + " 9 w");
    w.Object(5, "<< /PatternType 1 /PaintType 1 /Length 0 >>\nstream\n\nendstream");
    w.Object(6, "<< /ShadingType 2 /Coords [0 0 1 0] >>");
    return w;
}

TEST(ColorResources, PatternsBecomeTilingOrGradientBrushes) {
    PageRun tiling(Patterns("/Pattern cs /P0 scn"));
    EXPECT_FALSE(tiling.Failed());
    EXPECT_EQ(tiling.shape()->saved.brush_style, PDF_BRUSH_TILING);
    EXPECT_EQ(tiling.shape()->saved.brush_value, 2u);
    EXPECT_EQ(tiling.shape()->saved.fill_color, 0x808080u);
    EXPECT_EQ(tiling.TextColors(), (std::vector<std::string>{"0"}));

    PageRun radial(Patterns("/Pattern cs 0.5 /P1 scn /P2 scn"));
    EXPECT_FALSE(radial.Failed());
    auto brushes = radial.doc.Calls("SOCreateBrush");
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(Field(brushes[0], "words"), "[1");  // up to the first comma
    EXPECT_NE(brushes[0].find("[1, 50, 50, 0, -1]"), std::string::npos);
    EXPECT_NE(brushes[1].find("[0, 0, 100, 0, -1]"), std::string::npos);
    EXPECT_EQ(radial.shape()->saved.brush_style, PDF_BRUSH_GRADIENT);
    EXPECT_EQ(radial.shape()->saved.brush_value, 2u);

    // Unknown PatternType, no Shading, no ShadingType, no such pattern, or no
    // Pattern resources at all: the document ends.
    for (std::string content : {"/Pattern cs /P3 scn", "/Pattern cs /P4 scn", "/Pattern cs /P5 scn",
                                "/Pattern cs /P9 scn", "/Pattern cs 1 scn"}) {
        PageRun bad(Patterns(content));
        EXPECT_TRUE(bad.Failed()) << content;
        EXPECT_EQ(bad.shape()->saved.fill_color, 0x808080u) << content;
    }
    PageRun none(OnePage("", "/Pattern cs /P0 scn 9 w"));
    EXPECT_TRUE(none.Failed());
}

TEST(ColorResources, LookupsKeepTheDocumentFilePosition) {
    ColorDoc doc(Patterns(""));
    ASSERT_EQ(doc.Section(), 0);
    VwIo* file = doc.proc()->res.file;
    ASSERT_EQ(file->seek(file, VW_SEEK_SET, 17), 0);
    ColorSpace cs{};
    EXPECT_EQ(ReadPageColorSpace("X", 0, &cs, doc.proc()), PDF_OK);
    PDFObj name = Name("P2");
    doc.shape()->saved.fill_cs.type = PDF_CS_PATTERN;
    EXPECT_EQ(cmdscn(&name, 1, doc.shape(), doc.proc()), PDF_OK);
    uint32_t at = 0;
    file->tell(file, &at);
    EXPECT_EQ(at, 17u);
}

TEST(ColorResources, ImageSpacesByNameFallBackToTheResources) {
    ColorDoc doc(Spaces(""));
    ASSERT_EQ(doc.Section(), 0);
    struct Case {
        std::string name;
        PdfStatus status;
        uint32_t type;
    } cases[] = {
        {"DeviceGray", PDF_OK, PDF_CS_DEVICE_GRAY},
        {"G", PDF_OK, PDF_CS_DEVICE_GRAY},
        {"CMYK", PDF_OK, PDF_CS_DEVICE_CMYK},
        {"Separation", PDF_OK, PDF_CS_SEPARATION},
        {"Pal", PDF_OK, PDF_CS_INDEXED},
        {"Rgb", PDF_OK, PDF_CS_DEVICE_RGB},
        {"Pattern", PDF_ERR_NOT_FOUND, 0},
        {"Missing", PDF_ERR_NOT_FOUND, 0},
    };
    for (auto& c : cases) {
        ColorSpace cs{};
        PDFObj name = Name(c.name);
        const PdfStatus status = GetColorSpaceInfo(&name, &cs, doc.proc());
        EXPECT_EQ(status == PDF_OK, c.status == PDF_OK) << c.name << " " << status;
        EXPECT_EQ(cs.type, c.type) << c.name;
        DestroyColor(&cs, doc.proc());
    }
    // A name the resources map to nothing usable is not recognised.
    ColorSpace cs{};
    PdfWriter w = OnePage("/ColorSpace << /A /Foo >>");
    ColorDoc other(w);
    ASSERT_EQ(other.Section(), 0);
    PDFObj a = Name("A");
    EXPECT_EQ(GetColorSpaceInfo(&a, &cs, other.proc()), PDF_ERR_MALFORMED);
    PDFObj number = Int(1);
    EXPECT_EQ(GetColorSpaceInfo(&number, &cs, other.proc()), PDF_OK);
}

}  // namespace
}  // namespace color_test

namespace color_test {
namespace {

// Two pages whose /Pal spaces differ; the host saves the position after the
// first path of page 1 and restores it once page 2 has read (and freed in
// favour of) its own palette.
std::vector<std::string> ReplayTextColors(const std::string& page1) {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
    w.Object(3,
             "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ColorSpace << "
             "/Pal [/Indexed /DeviceRGB 1 <FF000000FF00>] /Rgb /DeviceRGB >> >> >>");
    w.Stream(4, "", page1);
    w.Object(5,
             "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /ColorSpace << "
             "/Pal [/Indexed /DeviceRGB 1 <0000FFFFFFFF>] >> >> >>");
    w.Stream(6, "", "/Pal cs 0 0 m 1 sc n 0 0 m 0 sc n");
    w.Trailer("/Root 1 0 R");
    kord::DriveOptions o;
    o.yield_at_objects = true;
    o.replay = 1;
    kord::DriveResult r = kord::DriveBytes(w.Build(), o);
    EXPECT_EQ(r.fatal_code, 0);
    std::vector<std::string> colors;
    for (const auto& l : r.lines) {
        if (l.find("\"restored\"") != std::string::npos) colors.push_back("restored");
        if (l.find("SOSetTextColor") != std::string::npos) colors.push_back(Field(l, "color"));
    }
    return colors;
}

TEST(ColorResources, RestoredPositionsReadTheirIndexedSpacesAgain) {
    // Page 1: red, green; page 2: white, blue; after the restore page 1 goes
    // on with its own green.
    EXPECT_EQ(ReplayTextColors("/Pal cs 0 0 m 0 sc n 0 0 m 1 sc n"),
              (std::vector<std::string>{"255", "65280", "16777215", "16711680", "restored", "65280",
                                        "16777215", "16711680"}));
    // The same through a saved q level: Q brings back the page-1 space.
    EXPECT_EQ(ReplayTextColors("/Pal cs q /Rgb cs 0 0 m 0 0 1 sc n Q 0 0 m 1 sc n"),
              (std::vector<std::string>{"16711680", "65280", "16777215", "16711680", "restored",
                                        "65280", "16777215", "16711680"}));
}

TEST(ColorResources, RereadingOneSpaceKeepsOneBlock) {
    std::string content;
    for (int i = 0; i < 2000; ++i) content += "/Rgb cs /Pal cs /Pal CS ";
    PdfWriter w = OnePage(kSpaces, content + "1 sc 9 w");
    w.Object(5, "<< /N 3 /Length 0 >>\nstream\n\nendstream");
    PageRun r(w);
    EXPECT_FALSE(r.Failed());
    const List& table = r.doc.proc()->res.color_blocks;
    uint32_t live = 0;
    for (uint32_t i = 0; i < table.count; ++i)
        live += static_cast<const ColorBlock*>(table.block)[i].base != nullptr;
    EXPECT_EQ(live, 1u);
    EXPECT_LE(table.count, 2u);
    EXPECT_EQ(r.TextColors().back(), "65280");
}

}  // namespace
}  // namespace color_test

namespace color_test {
namespace {

TEST(ColorResources, IndexedRecordsOfForeignDataAreNeverFollowed) {
    ColorDoc doc(Spaces(""));
    ASSERT_EQ(doc.Section(), 0);
    doc.shape()->work.path_mode = PDF_PATH_LABEL_OPEN;
    // Whatever a host hands back as document data: numbers past the table,
    // serials that do not match, names without an end.
    for (uint8_t fill : {0x00, 0x01, 0xAB, 0xFF}) {
        ColorSpace* cs = &doc.shape()->saved.fill_cs;
        memset(cs, fill, sizeof *cs);
        cs->type = PDF_CS_INDEXED;
        cs->params.indexed.section = 0;
        cs->params.indexed.shared = 1;
        PDFObj index = Int(1);
        EXPECT_EQ(cmdsc(&index, 1, doc.shape(), doc.proc()), PDF_OK) << int{fill};
        EXPECT_EQ(doc.shape()->saved.fill_color, 0u) << int{fill};
        EXPECT_EQ(GetColorBPP(cs, doc.proc()), 0) << int{fill};
    }
    // A name the page has is read again, whatever the numbers say.
    ColorSpace* cs = &doc.shape()->saved.fill_cs;
    memset(cs, 0x5A, sizeof *cs);
    cs->type = PDF_CS_INDEXED;
    cs->params.indexed.section = 0;
    cs->params.indexed.shared = 1;
    strcpy(cs->params.indexed.name, "Pal");
    PDFObj index = Int(1);
    EXPECT_EQ(cmdsc(&index, 1, doc.shape(), doc.proc()), PDF_OK);
    EXPECT_EQ(doc.shape()->saved.fill_color, 0x00FF00u);
}

}  // namespace
}  // namespace color_test

namespace color_test {
namespace {

TEST(ColorResources, WithTheColourExtensionScnAndSCNColourEverySpace) {
    const std::string content =
        "1 sc 0.5 SC /Rgb cs 1 0 0 scn /Pal cs 1 scn /N2 cs 1 1 scn /Rgb cs 1 scn "
        "/Rgb CS 0 0 1 SCN";
    PageRun full(Spaces(content), VW_OPEN_EXT_COLOR);
    // No space chosen reads as DeviceGray; N 2 and a short operand list give
    // gray with black text, and the page reads on.
    EXPECT_EQ(full.TextColors(), (std::vector<std::string>{"16777215", "255", "65280", "0", "0"}));
    EXPECT_FALSE(full.Failed());
    EXPECT_EQ(full.shape()->saved.fill_color, 0x808080u);
    EXPECT_EQ(full.shape()->saved.stroke_color, 0xFF0000u);
    // Without it, as designed: every one of these scn gives gray.
    PageRun plain(Spaces(content));
    EXPECT_EQ(plain.TextColors(), (std::vector<std::string>{"8421504", "0", "0", "0", "0"}));
    EXPECT_EQ(plain.shape()->saved.stroke_color, 0xC0C0C0u);
}

}  // namespace
}  // namespace color_test
