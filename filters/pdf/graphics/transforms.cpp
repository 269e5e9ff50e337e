// Coordinate transforms: matrix products, coordinate conversions, the cm
// operator, the transform list of a path and the host mapping of its points.
#include "filters/pdf/graphics/transforms.h"

#include <math.h>
#include <string.h>

#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

// The numerator keeps just its low 16 bits, in two's complement when negative: -1 / 1000 packs to
// 0xFFFF03E8.
uint32_t PackRatio(int32_t numerator, int32_t denominator) {
    return (static_cast<uint32_t>(numerator) << 16) |
           (static_cast<uint32_t>(denominator) & 0xFFFFu);
}

// The section's rotation is a whole turn or none.
bool PageIsRotated(const PdfProc* proc) {
    return proc->section.f.rotation % 360 != 0;
}

// Lower plus upper y of the crop box in unrotated page space.
double PageHeightSum(const PdfProc* proc) {
    const PdfSectionData& s = proc->section.f;
    // On a quarter turn the box's sides are swapped, so its first and third values are the y
    // limits in unrotated space. Subtracting a y from this sum mirrors it within the box: limits 0
    // and 792 turn 700 into 92.
    if ((s.rotation / 90) % 2 != 0) return static_cast<double>(s.page_box[0]) + s.page_box[2];
    return static_cast<double>(s.page_box[1]) + s.page_box[3];
}

bool ExactGeometry(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_GEOMETRY) != 0;
}

// The best fraction p / q for v with |p| and q at most 32767 (continued
// fractions), packed as a ratio word.
uint32_t BestRatio(double v) {
    constexpr double kLimit = 32767.0;
    if (!isfinite(v) || v == 0) return PackRatio(0, 1);
    if (v >= kLimit) return PackRatio(32767, 1);
    if (v <= -kLimit) return PackRatio(-32767, 1);
    const bool negative = v < 0;
    double x = fabs(v);
    // Convergents h/k.
    double h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double best_h = floor(x + 0.5), best_k = 1;
    for (int i = 0; i < 64; ++i) {
        const double a = floor(x);
        const double h2 = a * h1 + h0, k2 = a * k1 + k0;
        // The previous convergent stays as the result once the next no longer fits 16 bits. For
        // 0.000001 the second denominator would be 1000000, so the answer is 0 / 1.
        if (h2 > kLimit || k2 > kLimit) break;
        best_h = h2;
        best_k = k2;
        h0 = h1;
        h1 = h2;
        k0 = k1;
        k1 = k2;
        const double frac = x - a;
        // A remainder this small means the fraction is as good as exact, and inverting it would
        // only magnify rounding error. For 0.75 the convergents are 0/1, 1/1 and 3/4, and the loop
        // ends here.
        if (frac < 1e-12) break;
        x = 1.0 / frac;
    }
    const int32_t n = static_cast<int32_t>(best_h), d = static_cast<int32_t>(best_k);
    return PackRatio(negative ? -n : n, d);
}

}  // namespace

double PointScale(const Matrix* m) {
    const double coefficients[3] = {m->b, m->c, m->d};
    double largest = fabs(m->a);
    for (double v : coefficients) largest = fabs(v) > largest ? fabs(v) : largest;
    // A NaN or infinite a, or a matrix with no linear part, gets the scale of the identity, so
    // callers can divide by the result.
    if (!isfinite(largest) || largest == 0) return 16.0;
    int exponent = 0;
    // largest <= 2^exponent, the smallest such power.
    if (frexp(largest, &exponent) == 0.5) --exponent;
    if (exponent > 24) exponent = 24;
    if (exponent < -24) exponent = -24;
    return ldexp(16.0, exponent);
}

// The scale comes from the current CTM, and InitPathTransform divides by the scale of the CTM it
// sees. Points and transform list must therefore be made under the same CTM.
PathPoint UserPoint(int32_t x, int32_t y, const Shape* shape, const PdfProc* proc) {
    if (!ExactGeometry(proc)) return PathPoint{x, y};
    const double s = PointScale(&shape->saved.ctm);
    return PathPoint{RoundCoordinate(x * s), RoundCoordinate(y * s)};
}

int32_t UserCoordinate(const PDFObj* obj, const Shape* shape, const PdfProc* proc) {
    if (!ExactGeometry(proc)) return OperandCoordinate(obj);
    // Scaling comes before rounding, which is what keeps fractions: 0.3 at scale 16 becomes 5
    // units, where plain rounding would give 0.
    return RoundCoordinate(PDFObjNumber(obj) * PointScale(&shape->saved.ctm));
}

PdfStatus ConcatenateMatrix(Matrix* a, const Matrix* b) {
    // The product is built aside because each field of a is read more than once, and b may be the
    // same matrix.
    Matrix r;
    r.a = a->a * b->a + a->b * b->c;
    r.b = a->a * b->b + a->b * b->d;
    r.c = a->c * b->a + a->d * b->c;
    r.d = a->c * b->b + a->d * b->d;
    r.e = a->e * b->a + a->f * b->c + b->e;
    r.f = a->e * b->b + a->f * b->d + b->f;
    *a = r;
    return PDF_OK;
}

int32_t DoubleToInt32(double v) {
    // The limits are tested before the cast, since converting a NaN or an out-of-range double to
    // an integer is undefined in C++.
    if (isnan(v)) return signbit(v) ? INT32_MIN : INT32_MAX;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t SaturateInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

int32_t RoundCoordinate(double v) {
    return DoubleToInt32(v > 0 ? v + 0.5 : v - 0.5);
}

int32_t OperandCoordinate(const PDFObj* obj) {
    if (obj->type == PDF_INTEGER) return obj->value.integer;
    return RoundCoordinate(PDFObjNumber(obj));
}

uint32_t MatrixRatio(double v) {
    // The denominator shrinks as v grows, to keep the numerator within signed 16 bits: 0.5 becomes
    // 500/1000, 12.34 becomes 1234/100 and 400.6 becomes 401/1. At 326 the numerator is 32600,
    // close to the limit of 32767.
    int32_t denominator = (v > -10 && v < 10) ? 1000 : (v > 326 || v < -326) ? 1 : 100;
    return PackRatio(RoundCoordinate(v * denominator), denominator);
}

int isIdentityMatrix(const Matrix* m) {
    auto low = [](double v) { return static_cast<uint16_t>(DoubleToInt32(v)); };
    return low(m->a) == 1 && low(m->d) == 1 && low(m->b) == 0 && low(m->c) == 0 && low(m->e) == 0 &&
           low(m->f) == 0;
}

void SetPageRotation(Shape* shape, TransformEntry* entry, PdfProc* proc) {
    const PdfSectionData& s = proc->section.f;
    // In 64 bits: a box spanning the whole 32-bit range has a width of 2^32 - 1.
    const int32_t width = SaturateInt32(int64_t{s.media_box[2]} - s.media_box[0]);
    const int32_t height = SaturateInt32(int64_t{s.media_box[3]} - s.media_box[1]);
    // The turn that completes a full circle: a page rotation of 90 gives r = 270, an x offset of
    // the height and an angle of 2700, in tenths of a degree. With no rotation r is 360 and both
    // offsets stay 0.
    int32_t r = 360 - s.rotation % 360;
    int32_t x = 0, y = 0;
    if (r == 90) {
        y = width;
    } else if (r == 180) {
        x = width;
        y = height;
    } else if (r == 270) {
        x = height;
    }
    shape->work.rotation_offsets[0] = x;
    shape->work.rotation_offsets[1] = y;
    // Without an entry the call just refreshes the offsets in the shape.
    if (!entry) return;
    memset(entry, 0, sizeof *entry);
    entry->flags = PDF_TRANSFORM_ROTATION;
    entry->x_offset = x;
    entry->y_offset = y;
    entry->x_scale = PackRatio(1, 1);
    entry->y_scale = PackRatio(1, 1);
    entry->shear1 = PackRatio(0, 1);
    entry->shear2 = PackRatio(0, 1);
    entry->angle = r * 10;
}

void InitPathTransform(Shape* shape, PdfProc* proc) {
    Matrix m = {1, 0, 0, 1, 0, 0};
    ConcatenateMatrix(&m, &shape->saved.ctm);
    TransformList list;
    memset(&list, 0, sizeof list);
    list.count = 1;
    if (PageIsRotated(proc)) {
        // The rotation follows the matrix entry in the list, and an unrotated page sends the
        // matrix alone.
        SetPageRotation(shape, &list.entries[1], proc);
        list.count = 2;
    }
    TransformEntry& e = list.entries[0];
    e.flags = PDF_TRANSFORM_MATRIX;
    // The host gets whole offsets here; the exact branch of MapPathPoint subtracts these same
    // rounded values, so both must round alike.
    e.x_offset = RoundCoordinate(m.e);
    e.y_offset = RoundCoordinate(m.f);
    if (ExactGeometry(proc)) {
        // Points come in units of 1 / PointScale, so the matrix is divided
        // by it, each coefficient as close a fraction as 16 bits allow.
        const double s = PointScale(&m);
        e.x_scale = BestRatio(m.a / s);
        e.y_scale = BestRatio(m.d / s);
        e.shear1 = BestRatio(m.c / s);
        e.shear2 = BestRatio(m.b / s);
    } else {
        e.x_scale = MatrixRatio(m.a);
        e.y_scale = MatrixRatio(m.d);
        e.shear1 = MatrixRatio(m.c);
        e.shear2 = MatrixRatio(m.b);
    }
    // Only the entries in use are sent, 40 bytes each after the 4-byte count: 44 bytes, or 84 with
    // a rotation.
    HostSetGraphicAttribute(proc, PDF_ATTR_TRANSFORM, 4 + 40 * list.count, &list);
}

// Takes the point through the CTM to the page, mirrors y there, then applies the inverse, so that
// the matrix sent to the host brings it to the mirrored place.
PathPoint MapPathPoint(const Shape* shape, const PdfProc* proc, PathPoint point) {
    const Matrix& m = shape->saved.ctm;
    double h = PageHeightSum(proc);
    if (ExactGeometry(proc)) {
        // In doubles throughout: the point in page space, flipped, then back
        // through the linear part of the CTM and the rounded offsets the
        // transform list carries, in units of 1 / PointScale.
        const double s = PointScale(&m);
        const double ux = point.x / s, uy = point.y / s;
        // Under a CTM that scales by 2, with h = 792, s is 32 and user point 10, 100 arrives as
        // 320, 3200. It lies at 20, 200 on the page, flips to 20, 592 and returns as 320, 9472;
        // the host's coefficient of 2/32 takes that back to 20, 592.
        const double px = m.a * ux + m.c * uy + m.e - RoundCoordinate(m.e);
        const double py = h - (m.b * ux + m.d * uy + m.f) - RoundCoordinate(m.f);
        const double det = m.a * m.d - m.b * m.c;
        return PathPoint{RoundCoordinate((m.d * px - m.c * py) / det * s),
                         RoundCoordinate((m.a * py - m.b * px) / det * s)};
    }
    if (isIdentityMatrix(&m)) return PathPoint{point.x, DoubleToInt32(h - point.y)};
    // Page coordinates are cut to whole units before the inverse is applied, unlike in the exact
    // branch.
    double px = DoubleToInt32(m.a * point.x + m.c * point.y + m.e);
    double py = h - DoubleToInt32(m.b * point.x + m.d * point.y + m.f);
    double det = m.a * m.d - m.b * m.c;
    PathPoint out;
    // This is the inverse applied to px - e and py - f, multiplied out. A zero det gives an
    // infinity or NaN, which DoubleToInt32 turns into a limit value.
    out.x = DoubleToInt32((m.d * px - m.c * py + m.c * m.f - m.d * m.e) / det);
    out.y = DoubleToInt32((m.a * py - m.b * px + m.b * m.e - m.a * m.f) / det);
    return out;
}

PdfStatus cmdcm(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    Matrix m = {PDFObjNumber(&operands[0]), PDFObjNumber(&operands[1]), PDFObjNumber(&operands[2]),
                PDFObjNumber(&operands[3]), PDFObjNumber(&operands[4]), PDFObjNumber(&operands[5])};
    // The operands come first and the old CTM second, so new offsets are measured in the old user
    // space: 1 0 0 1 10 0 under a scale of 2 moves by 20 page units.
    ConcatenateMatrix(&m, &shape->saved.ctm);
    shape->saved.ctm = m;
    return PDF_OK;
}
