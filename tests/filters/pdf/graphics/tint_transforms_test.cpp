// Separation and DeviceN colours with the functions extension: fills, Indexed
// palettes over them and images in them reach the host as the colours their
// tint transforms make; without the extension they stay the designed gray.
#include <gtest/gtest.h>

#include <string>

#include "filters/pdf/graphics/color.h"
#include "tests/filters/pdf/graphics/color_fixture.h"
#include "tests/filters/pdf/graphics/graphics_fixture.h"

namespace {

using color_test::ColorDoc;
using color_test::PdfWriter;

const char* kSpaces =
    "/Resources << /ColorSpace << "
    // Spot colour over CMYK: tint t gives 0 t t 0.
    "/Spot [/Separation /Red /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
    "/C1 [0 1 1 0] /N 1 >>] "
    // Two colorants over RGB by a calculator program: r = a, g = b, b = mean.
    "/Two [/DeviceN [/A /B] /DeviceRGB 5 0 R] "
    // A palette of spot tints: 0, half, full.
    "/Pal [/Indexed [/Separation /Red /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
    "/C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>] 2 <0080FF>] "
    // A tint transform that cannot be read.
    "/Bad [/Separation /X /DeviceRGB << /FunctionType 9 >>] "
    ">> >>";

std::string SpotDocument(const std::string& content) {
    PdfWriter w = PdfWriter::SimpleDocument(1, content, kSpaces);
    w.Stream(5, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy add 2 div }");
    return w.Build();
}

// The colour words of the fills (brush records, 258) in order.
std::vector<uint32_t> Fills(const std::string& content, uint32_t extensions) {
    kord::DriveOptions options;
    options.extensions = extensions;
    std::vector<uint32_t> out;
    for (const std::string& g :
         graphics_test::CompactGraphics(kord::DriveBytes(SpotDocument(content), options).lines)) {
        unsigned style = 0, color = 0, value = 0;
        if (sscanf(g.c_str(), "A258 %u %u %u", &style, &color, &value) == 3) out.push_back(color);
    }
    return out;
}

TEST(TintTransforms, SpotAndDeviceNColoursGoThroughTheirTransforms) {
    const std::string content =
        "/Spot cs 0.5 scn 0 0 9 9 re f 1 sc 0 0 9 9 re f "
        "/Two cs 1 0 scn 0 0 9 9 re f "
        "/Pal cs 1 sc 0 0 9 9 re f 2 sc 0 0 9 9 re f "
        "/Bad cs 1 scn 0 0 9 9 re f";
    // CMYK 0 .5 .5 0: red 255, green and blue 255 - 127 = 128.
    const uint32_t half = 0xFF | 128u << 8 | 128u << 16;
    // The palette's 0x80 is tint 128/255: magenta and yellow 128 bytes.
    const uint32_t pal = 0xFF | 127u << 8 | 127u << 16;
    const std::vector<uint32_t> expected = {half, 0x0000FF, 0x7F00FF, pal, 0x0000FF, 0x808080};
    EXPECT_EQ(Fills(content, VW_OPEN_EXT_FUNCTIONS), expected);
    // As designed: no tint transform, gray fills; an Indexed space over a
    // Separation space cannot be read and ends the page.
    EXPECT_EQ(Fills(content, 0), (std::vector<uint32_t>{0x808080, 0x808080, 0x808080}));
}

TEST(TintTransforms, TextFollowsASpotFill) {
    kord::DriveOptions options;
    options.extensions = VW_OPEN_EXT_FUNCTIONS;
    PdfWriter w = PdfWriter::SimpleDocument(
        1, "BT /F1 12 Tf /Spot cs 1 scn (x) Tj ET",
        std::string(kSpaces).replace(strlen("/Resources << "), 0, "/Font << /F1 6 0 R >> "));
    w.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    bool red = false;
    for (const std::string& line : kord::DriveBytes(w.Build(), options).lines)
        red |= line.find("\"call\": \"SOSetTextColor\"") != std::string::npos &&
               line.find("\"color\": 255}") != std::string::npos;
    EXPECT_TRUE(red);
}

// An image in a spot colour is handed over as an Indexed DeviceRGB image
// whose palette holds the colour of every sample value, Decode folded in.
TEST(TintTransforms, SpotImagesGetAConvertedPalette) {
    PdfWriter w =
        PdfWriter::SimpleDocument(1, "q 10 0 0 10 0 0 cm /Im1 Do /Im2 Do Q",
                                  "/Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >>");
    const std::string sep =
        "[/Separation /Red /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        "/C1 [0 1 1 0] /N 1 >>]";
    w.Stream(5,
             "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 "
             "/ColorSpace " +
                 sep,
             std::string(1, '\x40'));
    w.Stream(6,
             "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
             "/Decode [1 0] /ColorSpace " +
                 sep,
             "\x00\xff");
    ColorDoc doc(w, VW_OPEN_EXT_FUNCTIONS);
    ASSERT_EQ(doc.open_status, 0);
    doc.Section();
    doc.Read();
    List* images = &doc.proc()->res.images;
    ASSERT_EQ(images->count, 2u);
    auto* records = static_cast<ImageRecord*>(images->block);
    for (int i = 0; i < 2; ++i) {
        ImageRecord* r = &records[i];
        EXPECT_EQ(r->cs.type, uint32_t{PDF_CS_INDEXED}) << i;
        EXPECT_EQ(r->components, 3) << i;
        EXPECT_EQ(r->decode_flag, 0) << "Decode is in the palette";
        ASSERT_TRUE(LockCsIndexed(&r->cs, doc.proc()));
        EXPECT_EQ(r->cs.params.indexed.base->type, uint32_t{PDF_CS_DEVICE_RGB});
        const uint8_t* p = r->cs.params.indexed.palette;
        const uint16_t last = static_cast<uint16_t>(r->cs.params.indexed.count - 1);
        EXPECT_EQ(r->cs.params.indexed.count, i == 0 ? 2 : 256);
        // Sample 0 is tint 0 (white) for the first image, tint 1 (red) for
        // the second, whose Decode inverts.
        const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
        EXPECT_EQ(memcmp(p, i == 0 ? white : red, 3), 0) << i;
        EXPECT_EQ(memcmp(p + 3 * last, i == 0 ? red : white, 3), 0) << i;
        UnlockCsIndexed(&r->cs, doc.proc());
    }
}

}  // namespace
