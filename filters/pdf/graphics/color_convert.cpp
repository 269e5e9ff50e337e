// Colour operands to the host's RGB word: device colours scaled to bytes,
// calibrated and Lab colours through CIE XYZ and a fixed XYZ-to-RGB matrix,
// and palette entries of Indexed spaces.
#include <math.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

// Truncation toward zero, saturating at the 32-bit limits; NaN gives 0.
int32_t TruncToInt(double v) {
    // These tests come before the cast because converting a NaN or an out-of-range double to an
    // integer is undefined in C++.
    if (isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Values past a byte wrap instead of saturating: 255.9 gives 255, 256.0 gives 0 and -1.0 gives
// 255. A caller that wants saturation clamps first, as XYZ2RGB does.
uint32_t LowByte(double v) {
    return static_cast<uint32_t>(TruncToInt(v)) & 0xFF;
}

// Red goes to the lowest byte: r = 0x12, g = 0x34, b = 0x56 gives 0x563412. ComponentsToRGBReal
// takes the word apart in the same order.
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

bool IsNumber(const PDFObj* obj) {
    return obj->type == PDF_INTEGER || obj->type == PDF_REAL;
}

// Exactly `want` numeric operands.
bool NumericOperands(const PDFObj* operands, uint8_t count, uint8_t want) {
    // A null operand pointer is refused before the loop can index it.
    if (count != want || (want > 0 && !operands)) return false;
    for (uint8_t i = 0; i < want; ++i)
        if (!IsNumber(&operands[i])) return false;
    return true;
}

// An operand as a component byte: 255 x v, low 8 bits, no clamping.
uint8_t ComponentByte(const PDFObj* obj) {
    // The product is formed in 64 bits so that a large integer operand cannot overflow. Integer 1
    // gives 255, and 2 gives 510, whose low byte is 254.
    if (obj->type == PDF_INTEGER)
        return static_cast<uint8_t>(static_cast<int64_t>(obj->value.integer) * 255);
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and then 127.
    return static_cast<uint8_t>(TruncToInt(255.0 * obj->value.real));
}

// NaN needs its own test because it compares false with both limits and would pass through
// unchanged. If lo is above hi, the result is hi.
double Clamp(double v, double lo, double hi) {
    if (isnan(v)) return lo;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// The matrix is stored row by row, so out[0] uses m[0], m[1] and m[2]. The out array must not be
// the xyz array, since each row reads all three inputs after earlier rows have been written.
void MatrixTimes(const double xyz[3], double out[3]) {
    const double* m = PdfInit.color.xyz_to_rgb;
    for (int i = 0; i < 3; ++i)
        out[i] = m[3 * i] * xyz[0] + m[3 * i + 1] * xyz[1] + m[3 * i + 2] * xyz[2];
}

// XYZ2RGB leaves each channel within 0 to 255, so LowByte only cuts the fraction here and cannot
// wrap.
uint32_t PackXYZ(const double xyz[3], const ColorSpace* cs) {
    double rgb[3];
    XYZ2RGB(xyz, rgb, cs);
    return Pack(LowByte(rgb[0]), LowByte(rgb[1]), LowByte(rgb[2]));
}

// The colour space an ICCBased space of N components is read as.
uint32_t IccAlternate(const ColorSpace* cs) {
    // ReadIccParams accepts other component counts too, so callers must expect PDF_CS_NONE, for
    // instance for N = 2.
    switch (cs->params.components) {
        case 1:
            return PDF_CS_DEVICE_GRAY;
        case 3:
            return PDF_CS_DEVICE_RGB;
        case 4:
            return PDF_CS_DEVICE_CMYK;
        default:
            return PDF_CS_NONE;
    }
}

}  // namespace

double PowXY(double x, double y) {
    const int32_t n = TruncToInt(y + 0.5);
    // Negating in unsigned arithmetic keeps INT32_MIN from overflowing.
    const uint32_t times = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    double product = 1.0;
    for (uint32_t i = 0; i < times && !isnan(product); ++i) {
        const double next = product * x;
        // Once a multiplication keeps the magnitude (0, an infinity, 1, or
        // the smallest subnormals), every later one does: only the sign
        // still alternates for a negative x.
        if (fabs(next) == fabs(product)) {
            // There are times - i multiplications left, counting the one just tried, and an odd
            // number of them flips the sign once. With x = -1 and times = 3 the loop stops at i =
            // 0 with 3 left, giving -1.
            if (x < 0 && ((times - i) & 1)) product = -product;
            break;
        }
        product = next;
    }
    // A negative exponent is computed as the reciprocal of the positive power.
    return y < 0 ? 1.0 / product : product;
}

// Multiplying by 0x010101 copies the byte into all three channels: 0x80 gives 0x808080.
uint32_t G2RGB(uint8_t gray) {
    return gray * 0x010101u;
}

// Black is added to the ink scaled by what black leaves free, a sum that never exceeds 255, so the
// subtraction cannot wrap. For c = 128 and k = 64: 128 * 191 / 255 = 95, plus 64 is 159, and red
// is 96.
uint32_t CMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    const uint32_t r = 255 - (c * (255 - k) / 255 + k);
    const uint32_t g = 255 - (m * (255 - k) / 255 + k);
    const uint32_t b = 255 - (y * (255 - k) / 255 + k);
    return Pack(r, g, b);
}

// The colour and the space's white point both go through the matrix, and each channel is divided
// by that of white, so the white point itself comes out as 255. A channel of 0.4 against a white
// of 0.8 gives 127.5. White is read through cal_rgb for Lab spaces as well, because it comes first
// in each calibrated record.
void XYZ2RGB(const double xyz[3], double rgb[3], const ColorSpace* cs) {
    double w[3];
    MatrixTimes(xyz, rgb);
    MatrixTimes(cs->params.cal_rgb.white, w);
    // A zero white channel does not escape the range: 0/0 is NaN, which Clamp turns into 0, and a
    // positive value over zero is clamped to 255.
    for (int i = 0; i < 3; ++i) rgb[i] = Clamp(rgb[i] / w[i] * 255.0, 0.0, 255.0);
}

// Gray skips the XYZ matrix: the decoded value scales the white point's three numbers directly.
// With a = 0.5, gamma 2 and a white of 1.0, a channel is 63.75, stored as 63.
uint32_t CalG2RGB(double a, const ColorSpace* cs) {
    const double v = PowXY(a, cs->params.cal_gray.gamma) * 255.0;
    const double* white = cs->params.cal_gray.white;
    return Pack(LowByte(white[0] * v), LowByte(white[1] * v), LowByte(white[2] * v));
}

uint32_t CalRGB2RGB(double a, double b, double c, const ColorSpace* cs) {
    const auto& p = cs->params.cal_rgb;
    const double ga = PowXY(Clamp(a, 0.0, 1.0), p.gamma[0]);
    const double gb = PowXY(Clamp(b, 0.0, 1.0), p.gamma[1]);
    const double gc = PowXY(Clamp(c, 0.0, 1.0), p.gamma[2]);
    const double* m = p.matrix;  // XA YA ZA XB YB ZB XC YC ZC
    // The matrix is stored by component, so X takes elements 0, 3 and 6, unlike the row order used
    // in MatrixTimes.
    const double xyz[3] = {m[0] * ga + m[3] * gb + m[6] * gc, m[1] * ga + m[4] * gb + m[7] * gc,
                           m[2] * ga + m[5] * gb + m[8] * gc};
    return PackXYZ(xyz, cs);
}

uint32_t Lab2RGB(double l, double a, double b, const ColorSpace* cs) {
    double xyz[3] = {0.0, 0.0, 0.0};
    // A lightness that truncates to 0 leaves XYZ at zero, which gives black whatever a and b are.
    if (TruncToInt(l) != 0) {
        // The limits are stored as a minimum, a maximum, b minimum, b maximum.
        const double* range = cs->params.lab.range;
        l = Clamp(l, 0.0, 100.0);
        a = Clamp(a, range[0], range[1]);
        b = Clamp(b, range[2], range[3]);
        const double m = (l + 16.0) / 116.0;
        // The cube and the straight line meet at 6/29, where both give about 0.008856, so the
        // curve has no step. For l = 50, m is about 0.569 and Y about 0.184.
        const double t[3] = {m + a / 500.0, m, m - b / 200.0};
        for (int i = 0; i < 3; ++i)
            xyz[i] = t[i] >= 6.0 / 29.0 ? t[i] * t[i] * t[i] : 108.0 / 841.0 * (t[i] - 4.0 / 29.0);
    }
    return PackXYZ(xyz, cs);
}

// The base and palette pointers are set only between LockCsIndexed and UnlockCsIndexed, so the
// caller must hold the lock. Without them, or with no entries, the result is black.
uint32_t Indexed2RGB(uint16_t index, const CsIndexed* indexed) {
    const ColorSpace* base = indexed->base;
    const uint8_t* palette = indexed->palette;
    if (!base || !palette || indexed->count == 0) return 0;
    // An index past the end takes the last entry: 300 in a palette of 256 reads entry 255. The
    // zero count was excluded above, so the subtraction cannot wrap.
    if (index >= indexed->count) index = static_cast<uint16_t>(indexed->count - 1);
    uint32_t type = base->type;
    if (type == PDF_CS_ICC_BASED) type = IccAlternate(base);
    switch (type) {
        case PDF_CS_DEVICE_RGB: {
            // These offsets stay inside the palette because NewCsIndexed sizes it as the entry
            // count times the component count of the base.
            const uint8_t* p = palette + 3u * index;
            return Pack(p[0], p[1], p[2]);
        }
        case PDF_CS_DEVICE_GRAY:
            return G2RGB(palette[index]);
        case PDF_CS_DEVICE_CMYK: {
            const uint8_t* p = palette + 4u * index;
            return CMYK2RGB(p[0], p[1], p[2], p[3]);
        }
        case PDF_CS_CAL_RGB: {
            const uint8_t* p = palette + 3u * index;
            return CalRGB2RGB(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, base);
        }
        case PDF_CS_CAL_GRAY:
            return CalG2RGB(palette[index] / 255.0, base);
        case PDF_CS_LAB: {
            const uint8_t* p = palette + 3u * index;
            // Lightness bytes 0 to 255 are spread over 0 to 100, and byte 128 is the zero of a and
            // b.
            return Lab2RGB(p[0] / 2.55, p[1] - 128.0, p[2] - 128.0, base);
        }
        default:
            return 0;
    }
}

// Converts plain numbers instead of operands. Missing components count as 0 and surplus ones are
// ignored; a space without a direct conversion returns false and leaves *color as it was.
bool ComponentsToRGB(const double* v, uint16_t n, const ColorSpace* cs, uint32_t* color) {
    // Unlike ComponentByte, this clamps to 0..1 first, so 1.5 gives 255 and does not wrap.
    auto byte = [](double x) {
        return static_cast<uint8_t>(TruncToInt(255.0 * Clamp(x, 0.0, 1.0)));
    };
    uint32_t type = cs->type;
    if (type == PDF_CS_ICC_BASED) type = IccAlternate(cs);
    const uint16_t want = type == PDF_CS_DEVICE_GRAY || type == PDF_CS_CAL_GRAY ? 1
                          : type == PDF_CS_DEVICE_CMYK                          ? 4
                                                                                : 3;
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    for (uint16_t i = 0; i < want && i < n; ++i) c[i] = v[i];
    switch (type) {
        case PDF_CS_DEVICE_RGB:
            *color = Pack(byte(c[0]), byte(c[1]), byte(c[2]));
            return true;
        case PDF_CS_DEVICE_GRAY:
            *color = G2RGB(byte(c[0]));
            return true;
        case PDF_CS_DEVICE_CMYK:
            *color = CMYK2RGB(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
            return true;
        case PDF_CS_CAL_RGB:
            *color = CalRGB2RGB(c[0], c[1], c[2], cs);
            return true;
        case PDF_CS_CAL_GRAY:
            *color = CalG2RGB(c[0], cs);
            return true;
        case PDF_CS_LAB:
            *color = Lab2RGB(c[0], c[1], c[2], cs);
            return true;
        default:
            return false;
    }
}

// Takes the same spaces as ComponentsToRGB but keeps fractions, on a scale of 0 to 255. False
// leaves rgb unwritten.
bool ComponentsToRGBReal(const double* v, uint16_t n, const ColorSpace* cs, double rgb[3]) {
    uint32_t type = cs->type;
    if (type == PDF_CS_ICC_BASED) type = IccAlternate(cs);
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    for (uint16_t i = 0; i < 4 && i < n; ++i) c[i] = v[i];
    auto unit = [](double x) { return Clamp(x, 0.0, 1.0); };
    switch (type) {
        case PDF_CS_DEVICE_RGB:
            for (int i = 0; i < 3; ++i) rgb[i] = 255.0 * unit(c[i]);
            return true;
        case PDF_CS_DEVICE_GRAY:
            rgb[0] = rgb[1] = rgb[2] = 255.0 * unit(c[0]);
            return true;
        case PDF_CS_DEVICE_CMYK:
            // With c = k = 0.5 this gives 63.75, with none of the integer truncation of CMYK2RGB.
            for (int i = 0; i < 3; ++i) rgb[i] = 255.0 * (1 - unit(c[i])) * (1 - unit(c[3]));
            return true;
        case PDF_CS_CAL_RGB: {
            const auto& p = cs->params.cal_rgb;
            const double g[3] = {PowXY(unit(c[0]), p.gamma[0]), PowXY(unit(c[1]), p.gamma[1]),
                                 PowXY(unit(c[2]), p.gamma[2])};
            const double* m = p.matrix;
            const double xyz[3] = {m[0] * g[0] + m[3] * g[1] + m[6] * g[2],
                                   m[1] * g[0] + m[4] * g[1] + m[7] * g[2],
                                   m[2] * g[0] + m[5] * g[1] + m[8] * g[2]};
            XYZ2RGB(xyz, rgb, cs);
            return true;
        }
        case PDF_CS_CAL_GRAY: {
            const double g = PowXY(c[0], cs->params.cal_gray.gamma) * 255.0;
            for (int i = 0; i < 3; ++i) rgb[i] = Clamp(cs->params.cal_gray.white[i] * g, 0, 255);
            return true;
        }
        case PDF_CS_LAB: {
            // Lab goes through the packed word, so its channels are whole numbers here.
            const uint32_t word = Lab2RGB(c[0], c[1], c[2], cs);
            for (int i = 0; i < 3; ++i) rgb[i] = (word >> (8 * i)) & 0xFF;
            return true;
        }
        default:
            return false;
    }
}

// The operands are checked before *color is written, so a failure keeps the previous colour.
// ReadIccColor relies on this.
PdfStatus ReadRGB(PDFObj* operands, uint8_t count, uint32_t* color) {
    if (!NumericOperands(operands, count, 3)) return PDF_ERR_NOT_FOUND;
    *color =
        Pack(ComponentByte(&operands[0]), ComponentByte(&operands[1]), ComponentByte(&operands[2]));
    return PDF_OK;
}

PdfStatus ReadG(PDFObj* operands, uint8_t count, uint32_t* color) {
    if (!NumericOperands(operands, count, 1)) return PDF_ERR_NOT_FOUND;
    *color = G2RGB(ComponentByte(&operands[0]));
    return PDF_OK;
}

PdfStatus ReadCMYK(PDFObj* operands, uint8_t count, uint32_t* color) {
    if (!NumericOperands(operands, count, 4)) return PDF_ERR_NOT_FOUND;
    *color = CMYK2RGB(ComponentByte(&operands[0]), ComponentByte(&operands[1]),
                      ComponentByte(&operands[2]), ComponentByte(&operands[3]));
    return PDF_OK;
}

// Calibrated operands are passed on as numbers, not bytes, since gamma has to be applied to the
// unscaled value.
PdfStatus ReadCalRGB(PDFObj* operands, uint8_t count, uint32_t* color, const ColorSpace* cs) {
    if (!NumericOperands(operands, count, 3)) return PDF_ERR_NOT_FOUND;
    *color = CalRGB2RGB(PDFObjNumber(&operands[0]), PDFObjNumber(&operands[1]),
                        PDFObjNumber(&operands[2]), cs);
    return PDF_OK;
}

PdfStatus ReadCalG(PDFObj* operands, uint8_t count, uint32_t* color, const ColorSpace* cs) {
    if (!NumericOperands(operands, count, 1)) return PDF_ERR_NOT_FOUND;
    *color = CalG2RGB(PDFObjNumber(&operands[0]), cs);
    return PDF_OK;
}

PdfStatus ReadLab(PDFObj* operands, uint8_t count, uint32_t* color, const ColorSpace* cs) {
    if (!NumericOperands(operands, count, 3)) return PDF_ERR_NOT_FOUND;
    *color = Lab2RGB(PDFObjNumber(&operands[0]), PDFObjNumber(&operands[1]),
                     PDFObjNumber(&operands[2]), cs);
    return PDF_OK;
}

// The colour is set to black first, so operands that do not fit leave 0 there.
// PDF_ERR_NO_CONVERSION tells sc and SC to put in their substitute gray.
PdfStatus ReadColor(PDFObj* operands, uint8_t count, ColorSpace* cs, uint32_t* color,
                    PdfProc* proc) {
    *color = 0;
    uint32_t type = cs->type;
    if (type == PDF_CS_ICC_BASED) {
        type = IccAlternate(cs);
        if (type == PDF_CS_NONE) return PDF_ERR_NO_CONVERSION;
    }
    switch (type) {
        case PDF_CS_DEVICE_RGB:
            return ReadRGB(operands, count, color);
        case PDF_CS_DEVICE_GRAY:
            return ReadG(operands, count, color);
        case PDF_CS_DEVICE_CMYK:
            return ReadCMYK(operands, count, color);
        case PDF_CS_CAL_RGB:
            return ReadCalRGB(operands, count, color, cs);
        case PDF_CS_CAL_GRAY:
            return ReadCalG(operands, count, color, cs);
        case PDF_CS_LAB:
            return ReadLab(operands, count, color, cs);
        case PDF_CS_SEPARATION:
        case PDF_CS_DEVICE_N:
            return ReadTintColor(operands, count, cs, color, proc);
        case PDF_CS_INDEXED: {
            if (count < 1 || !operands || operands[0].type != PDF_INTEGER) return PDF_ERR_NOT_FOUND;
            const uint16_t index = static_cast<uint16_t>(operands[0].value.integer);
            // Locking may read the space again from the page's resources, which is why cs is not
            // const. If it fails, the colour stays black and the status is still PDF_OK.
            if (LockCsIndexed(cs, proc)) {
                *color = Indexed2RGB(index, &cs->params.indexed);
                UnlockCsIndexed(cs, proc);
            }
            return PDF_OK;
        }
        default:
            return PDF_ERR_NO_CONVERSION;
    }
}
