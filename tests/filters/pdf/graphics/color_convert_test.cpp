// Colour operands to RGB words: device scaling, calibrated spaces and Lab
// against the CIE formulas, palettes of Indexed spaces.
#include <cmath>

#include "tests/filters/pdf/graphics/color_fixture.h"

namespace color_test {
namespace {

// Checks how operands and palette entries become 32-bit colour words, with red in the lowest byte.
// Expected values come either from numbers worked out by hand or from a second calculation kept
// here, so a mistake in the converter's own matrix would show. The tests build ColorSpace records
// directly, without a document, and pass them with a fresh PdfProc to ReadColor or to the single
// conversion routines. Indexed spaces also take heap blocks from that PdfProc, so they have to be
// destroyed before teardown counts what is left.
class ConvertTest : public ::testing::Test {
  protected:
    void SetUp() override { proc = VwAllocProc(); }
    void TearDown() override {
        // The count is taken before VwFreeProc because it lives in the PdfProc. A test that skips
        // DestroyColor on an Indexed space fails here.
        EXPECT_EQ(proc->res.heap.blocks - table_blocks(), 0u) << "blocks left";
        VwFreeProc(proc);
    }
    // The table of colour blocks outlives the spaces listed in it, so its own block, once
    // allocated, is not counted as a leak.
    uint32_t table_blocks() const { return proc->res.color_blocks.block ? 1u : 0u; }
    // The parameters start at zero; a test that needs a white point, gamma, range or component
    // count has to fill it in afterwards.
    ColorSpace Space(uint32_t type) {
        ColorSpace cs{};
        cs.type = type;
        return cs;
    }
    PdfProc* proc = nullptr;
};

// Red goes into the lowest byte, so Rgb(255, 0, 0) is 0x0000FF and pure blue is 0xFF0000.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

// A device operand is multiplied by 255, truncated, and cut to its low byte. So 0.5 gives 127,
// while 1.2 gives 306, which is 0x132 and leaves 0x32.
TEST_F(ConvertTest, DeviceOperandsScaleToBytesWithoutClamping) {
    struct Case {
        uint32_t type;
        std::vector<PDFObj> operands;
        uint32_t want;
    } cases[] = {
        {PDF_CS_DEVICE_RGB, {Int(1), Int(0), Int(0)}, 0x0000FF},
        {PDF_CS_DEVICE_RGB, {Real(1.2), Int(0), Int(0)}, 0x000032},  // 306 keeps its low byte
        {PDF_CS_DEVICE_RGB, {Real(0.0), Real(0.5), Int(1)}, Rgb(0, 127, 255)},
        {PDF_CS_DEVICE_GRAY, {Real(0.5)}, 0x7F7F7F},
        {PDF_CS_DEVICE_GRAY, {Int(-1)}, 0x010101},  // -255 keeps its low byte
        {PDF_CS_DEVICE_CMYK, {Int(0), Int(0), Int(0), Int(1)}, 0},
        {PDF_CS_DEVICE_CMYK, {Int(1), Int(0), Int(0), Int(0)}, 0xFFFF00},
        // red = 255 - (127 * (255 - 51) / 255 + 51) = 103 with integer division
        {PDF_CS_DEVICE_CMYK, {Real(0.5), Int(0), Int(1), Real(0.2)}, Rgb(103, 204, 0)},
        // saturated at the 32-bit limits
        {PDF_CS_DEVICE_RGB, {Real(1e30), Real(-1e30), Real(NAN)}, Rgb(0xFF, 0, 0)},
    };
    for (auto& c : cases) {
        ColorSpace cs = Space(c.type);
        // A start value that no case expects shows that ReadColor wrote the word, which matters
        // most where black (0) is wanted.
        uint32_t color = 0xDEAD;
        EXPECT_EQ(ReadColor(c.operands.data(), static_cast<uint8_t>(c.operands.size()), &cs, &color,
                            proc),
                  PDF_OK);
        EXPECT_EQ(color, c.want) << std::hex << c.type << " " << c.want;
    }
}

// Two failures are kept apart: operands that do not fit the space, and a space that has no
// conversion at all.
TEST_F(ConvertTest, OperandsOfTheWrongCountOrTypeGive15AndSpacesWithoutConversion14) {
    PDFObj name = Name("X");
    std::vector<PDFObj> three = {Int(1), Int(0), Int(0)};
    std::vector<PDFObj> bad_type = {Int(1), name, Int(0)};
    ColorSpace rgb = Space(PDF_CS_DEVICE_RGB);
    ColorSpace gray = Space(PDF_CS_DEVICE_GRAY);
    ColorSpace lab = Space(PDF_CS_LAB);
    uint32_t color = 0;
    EXPECT_EQ(ReadColor(three.data(), 2, &rgb, &color, proc), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(ReadColor(three.data(), 3, &gray, &color, proc), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(ReadColor(bad_type.data(), 3, &rgb, &color, proc), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(ReadColor(bad_type.data(), 3, &lab, &color, proc), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(ReadColor(nullptr, 0, &gray, &color, proc), PDF_ERR_NOT_FOUND);
    ColorSpace indexed = Space(PDF_CS_INDEXED);
    std::vector<PDFObj> real_index = {Real(1.0)};
    // An index has to be an integer object; a real is refused even when its value is whole.
    EXPECT_EQ(ReadColor(real_index.data(), 1, &indexed, &color, proc), PDF_ERR_NOT_FOUND);

    for (uint32_t type : std::vector<uint32_t>{PDF_CS_DEVICE_N, PDF_CS_SEPARATION, PDF_CS_PATTERN,
                                               PDF_CS_NONE, PDF_CS_RESOURCE, 0u}) {
        ColorSpace cs = Space(type);
        // Reset for each type, since the check below wants the word set to 0 along with the error,
        // not left as it was.
        color = 0xDEAD;
        EXPECT_EQ(ReadColor(three.data(), 1, &cs, &color, proc), PDF_ERR_NO_CONVERSION) << type;
        EXPECT_EQ(color, 0u);
    }
    // ICCBased reads as gray, RGB or CMYK by N, and has no conversion otherwise.
    ColorSpace icc = Space(PDF_CS_ICC_BASED);
    icc.params.components = 3;
    EXPECT_EQ(ReadColor(three.data(), 3, &icc, &color, proc), PDF_OK);
    EXPECT_EQ(color, 0x0000FFu);
    // Two operands match N here, so the error comes from the missing conversion and not from the
    // count.
    icc.params.components = 2;
    EXPECT_EQ(ReadColor(three.data(), 2, &icc, &color, proc), PDF_ERR_NO_CONVERSION);
}

// The exponent is y + 0.5 truncated toward zero. This rounds positive values to the nearest whole
// number but shifts negative whole ones by one: -3 becomes -2.
TEST_F(ConvertTest, PowerIsTakenToAWholeExponent) {
    EXPECT_DOUBLE_EQ(PowXY(0.5, 2.2), 0.25);  // 2.2 acts as 2
    EXPECT_DOUBLE_EQ(PowXY(3.0, 2.5), 27.0);  // 2.5 + 0.5 truncates to 3
    EXPECT_DOUBLE_EQ(PowXY(2.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(PowXY(2.0, -3.0), 0.25);  // -2.5 truncates to -2
    EXPECT_DOUBLE_EQ(PowXY(-2.0, 3.0), -8.0);
    // Huge exponents end at the limit without a loop of that length.
    EXPECT_LT(PowXY(0.9, 2e9), 1e-300);
    EXPECT_TRUE(std::isinf(PowXY(1.1, 2e9)));
    // The parity of a huge exponent still decides the sign: odd gives -1 here, even gives 1 below,
    // and an odd power that overflows gives minus infinity.
    EXPECT_EQ(PowXY(-1.0, 1e9 + 1), -1.0);
    EXPECT_EQ(PowXY(-1.0, 1e9), 1.0);
    EXPECT_EQ(PowXY(-3.0, 2001.0), -INFINITY);
}

// The fixed XYZ-to-RGB matrix, written out independently of the filter's table.
const double kM[3][3] = {{3.240449, -1.537136, -0.498531},
                         {-0.969265, 1.876011, 0.041556},
                         {0.055643, -0.204026, 1.057229}};

// Linear RGB bytes of an XYZ colour, relative to the white point's RGB.
uint32_t ReferenceRgb(const double xyz[3], const double white[3]) {
    uint32_t word = 0;
    for (int i = 0; i < 3; ++i) {
        double v = 0, w = 0;
        for (int j = 0; j < 3; ++j) {
            // Row i of the matrix gives channel i, for the colour in v and for the white point in
            // w. Dividing the two makes the white point itself come out as 255 in all three
            // channels.
            v += kM[i][j] * xyz[j];
            w += kM[i][j] * white[j];
        }
        // Colours outside the RGB gamut give ratios below 0 or above 1. The clamp has to come
        // before the cast, as converting a negative double to an unsigned integer is undefined.
        double byte = std::fmin(255.0, std::fmax(0.0, v / w * 255.0));
        word |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return word;
}

// Compares whole words over a grid of L, a and b, which reaches both branches of the inverse
// function.
TEST_F(ConvertTest, LabFollowsTheCieInverseFunction) {
    ColorSpace lab = Space(PDF_CS_LAB);
    // With a white point of 1, 1, 1 the inverse function's results are X, Y and Z directly, with
    // no further scaling.
    lab.params.lab.white[0] = lab.params.lab.white[1] = lab.params.lab.white[2] = 1.0;
    double* range = lab.params.lab.range;
    // The range holds the minimum and maximum of a, then those of b. The wide limits keep the grid
    // below from being clamped.
    range[0] = range[2] = -100;
    range[1] = range[3] = 100;
    // CIE: f^-1(t) = t^3 above 6/29, 3 (6/29)^2 (t - 4/29) below.
    auto finv = [](double t) {
        const double d = 6.0 / 29.0;
        return t > d ? t * t * t : 3 * d * d * (t - 4.0 / 29.0);
    };
    const double white[3] = {1, 1, 1};
    for (double l : {1.0, 8.0, 25.0, 50.0, 75.0, 100.0})
        for (double a : {-80.0, -20.0, 0.0, 30.0, 90.0})
            for (double b : {-60.0, 0.0, 45.0}) {
                // L = 8 gives 24/116 = 6/29, exactly where the two branches meet; L = 1 gives
                // about 0.147, on the linear side.
                const double fy = (l + 16) / 116;
                const double xyz[3] = {finv(fy + a / 500), finv(fy), finv(fy - b / 200)};
                EXPECT_EQ(Lab2RGB(l, a, b, &lab), ReferenceRgb(xyz, white))
                    << l << " " << a << " " << b;
            }
    // L below 1 in magnitude is black whatever a and b; out-of-range values clamp.
    EXPECT_EQ(Lab2RGB(0.5, 80, -80, &lab), 0u);
    EXPECT_EQ(Lab2RGB(150, 0, 0, &lab), Lab2RGB(100, 0, 0, &lab));
    range[1] = 10;
    EXPECT_EQ(Lab2RGB(50, 90, 0, &lab), Lab2RGB(50, 10, 0, &lab));
    // Operands reach it unscaled.
    std::vector<PDFObj> ops = {Int(50), Real(30.0), Int(-60)};
    uint32_t color = 0;
    EXPECT_EQ(ReadColor(ops.data(), 3, &lab, &color, proc), PDF_OK);
    EXPECT_EQ(color, Lab2RGB(50, 30, -60, &lab));
}

TEST_F(ConvertTest, CalibratedSpacesGoThroughXyzRelativeToTheirWhitePoint) {
    ColorSpace rgb = Space(PDF_CS_CAL_RGB);
    auto& p = rgb.params.cal_rgb;
    // Indexes 0, 4 and 8 are the diagonal, so this is the identity matrix and A, B, C pass through
    // as X, Y, Z.
    for (int i = 0; i < 9; ++i) p.matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
    for (double& g : p.gamma) g = 1.0;
    p.white[0] = p.white[1] = p.white[2] = 1.0;
    EXPECT_EQ(CalRGB2RGB(1, 1, 1, &rgb), Rgb(255, 255, 255));
    // With this white point, XYZ 1 1 1 comes to about 1.205, 0.948 and 0.909 of the white's RGB.
    // Red clamps to 255, and the others truncate to 241 and 231.
    p.white[0] = 0.9505;
    p.white[2] = 1.089;
    EXPECT_EQ(CalRGB2RGB(1, 1, 1, &rgb), Rgb(255, 241, 231));
    // Values clamp to 0..1 before the gamma; a gamma of 2 squares.
    EXPECT_EQ(CalRGB2RGB(7, -3, 1, &rgb), CalRGB2RGB(1, 0, 1, &rgb));
    p.gamma[0] = 2.2;
    // The gamma of 2.2 acts as 2, so A = 0.5 becomes X = 0.25.
    const double xyz[3] = {0.25, 0.0, 0.0};
    EXPECT_EQ(CalRGB2RGB(0.5, 0, 0, &rgb), ReferenceRgb(xyz, p.white));
    // The matrix maps A, B and C by columns: XA YA ZA first.
    p.gamma[0] = 1.0;
    // The matrix is not symmetric, so swapping rows and columns would change the result: X is 0.12
    // + 0.15 + 0.14 = 0.41 here, but would be 0.29 transposed.
    double m[9] = {0.4, 0.2, 0.1, 0.3, 0.6, 0.1, 0.2, 0.1, 0.9};
    memcpy(p.matrix, m, sizeof m);
    const double abc[3] = {0.3, 0.5, 0.7};
    const double mixed[3] = {m[0] * abc[0] + m[3] * abc[1] + m[6] * abc[2],
                             m[1] * abc[0] + m[4] * abc[1] + m[7] * abc[2],
                             m[2] * abc[0] + m[5] * abc[1] + m[8] * abc[2]};
    EXPECT_EQ(CalRGB2RGB(abc[0], abc[1], abc[2], &rgb), ReferenceRgb(mixed, p.white));

    // Gray is expected without the RGB matrix: each byte is the value after gamma x 255 x one
    // white coordinate, so 0.9505 gives 242.
    ColorSpace gray = Space(PDF_CS_CAL_GRAY);
    gray.params.cal_gray.white[0] = 0.9505;
    gray.params.cal_gray.white[1] = 1.0;
    gray.params.cal_gray.white[2] = 1.089;
    gray.params.cal_gray.gamma = 1.0;
    EXPECT_EQ(CalG2RGB(1.0, &gray), Rgb(242, 255, 21));  // 277 keeps its low byte
    gray.params.cal_gray.gamma = 2.0;
    EXPECT_EQ(CalG2RGB(0.5, &gray), Rgb(60, 63, 69));  // 0.25 x 255 = 63.75 per white
}

TEST_F(ConvertTest, PalettesConvertByTheirBaseSpace) {
    struct Case {
        uint32_t base_type;
        uint16_t n;  // ICCBased components
        std::vector<uint8_t> palette;
        uint16_t index;
        uint32_t want;
    } cases[] = {
        {PDF_CS_DEVICE_RGB, 0, {0xFF, 0, 0, 0, 0xFF, 0}, 1, 0x00FF00},
        {PDF_CS_DEVICE_RGB, 0, {0xFF, 0, 0, 0, 0xFF, 0}, 7, 0x00FF00},  // past the end: last
        {PDF_CS_DEVICE_GRAY, 0, {0x10, 0x80}, 1, 0x808080},
        {PDF_CS_DEVICE_CMYK, 0, {0, 0, 0, 0, 0xFF, 0, 0, 0}, 1, 0xFFFF00},
        {PDF_CS_ICC_BASED, 4, {0, 0, 0, 0xFF}, 0, 0},
        {PDF_CS_ICC_BASED, 1, {0x40}, 0, 0x404040},
        {PDF_CS_ICC_BASED, 3, {1, 2, 3}, 0, 0x030201},
        {PDF_CS_ICC_BASED, 2, {1, 2}, 0, 0},  // no conversion: black
        {PDF_CS_SEPARATION, 0, {}, 0, 0},
    };
    for (auto& c : cases) {
        ColorSpace base = Space(c.base_type);
        base.params.components = c.n;
        ColorSpace cs{};
        const uint16_t comps = GetColorBPP(&base, proc);
        // Entries are the palette's bytes divided by the components of the base, so 8 CMYK bytes
        // make 2. A base with 0 components must not reach the division and gets an arbitrary
        // count.
        const uint16_t count = comps ? static_cast<uint16_t>(c.palette.size() / comps) : 2;
        ASSERT_EQ(NewCsIndexed(&cs, &base, count, c.palette.data(),
                               static_cast<uint32_t>(c.palette.size()), proc),
                  PDF_OK);
        std::vector<PDFObj> ops = {Int(c.index)};
        uint32_t color = 0xDEAD;
        EXPECT_EQ(ReadColor(ops.data(), 1, &cs, &color, proc), PDF_OK);
        EXPECT_EQ(color, c.want) << std::hex << c.base_type << " " << c.index;
        // An Indexed space reports the component count of its base, not the single index it takes
        // as operand.
        EXPECT_EQ(GetColorBPP(&cs, proc), comps);
        DestroyColor(&cs, proc);
    }
}

TEST_F(ConvertTest, CalibratedAndLabPalettesScaleTheirBytes) {
    ColorSpace lab = Space(PDF_CS_LAB);
    lab.params.lab.white[0] = lab.params.lab.white[1] = lab.params.lab.white[2] = 1.0;
    lab.params.lab.range[0] = lab.params.lab.range[2] = -100;
    lab.params.lab.range[1] = lab.params.lab.range[3] = 100;
    // The bytes stand for L = 100, a = 40 and b = -30: L is spread over 0..100, while a and b are
    // the byte less 128. Spreading 168 over the range -100..100 would give about 31.8 instead.
    const uint8_t bytes[3] = {255, 128 + 40, 128 - 30};
    ColorSpace cs{};
    ASSERT_EQ(NewCsIndexed(&cs, &lab, 1, bytes, 3, proc), PDF_OK);
    // Indexed2RGB is called directly here, so the palette has to be locked around the call.
    ASSERT_TRUE(LockCsIndexed(&cs, proc));
    EXPECT_EQ(Indexed2RGB(0, &cs.params.indexed), Lab2RGB(100, 40, -30, &lab));
    UnlockCsIndexed(&cs, proc);
    // The base pointer holds only while the space is locked; unlocking clears it.
    EXPECT_EQ(cs.params.indexed.base, nullptr);
    DestroyColor(&cs, proc);

    ColorSpace gray = Space(PDF_CS_CAL_GRAY);
    gray.params.cal_gray.white[0] = gray.params.cal_gray.white[1] = 1.0;
    gray.params.cal_gray.white[2] = 1.0;
    gray.params.cal_gray.gamma = 1.0;
    // 51 / 255 is 0.2, the value handed to CalG2RGB below.
    const uint8_t half = 51;
    ASSERT_EQ(NewCsIndexed(&cs, &gray, 1, &half, 1, proc), PDF_OK);
    ASSERT_TRUE(LockCsIndexed(&cs, proc));
    EXPECT_EQ(Indexed2RGB(0, &cs.params.indexed), CalG2RGB(0.2, &gray));
    UnlockCsIndexed(&cs, proc);
    DestroyColor(&cs, proc);
}

}  // namespace
}  // namespace color_test
