// The text transform: text matrix x CTM taken apart into the text scale, a
// skew-free rotation-and-scale matrix and the line start on the page; and the
// word-gap tests that run when text is repositioned.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text.h"

namespace {

struct Vec {
    double x, y;
};

double GetVectorLength(Vec v) {
    return SQRT(v.x * v.x + v.y * v.y);
}

double MultiplyVectors(Vec u, Vec v) {
    return u.x * v.x + u.y * v.y;
}

// Lower plus upper y of the page box in unrotated page space.
double PageHeightSum(const PdfProc* proc) {
    const PdfSectionData& s = proc->section.f;
    if ((s.rotation / 90) % 2 != 0) return static_cast<double>(s.page_box[0]) + s.page_box[2];
    return static_cast<double>(s.page_box[1]) + s.page_box[3];
}

// Ratio word of one normalised coefficient.
uint32_t TextRatio(double v) {
    int32_t denominator = v > 654 ? 1 : 100;
    uint16_t numerator = static_cast<uint16_t>(RoundCoordinate(v * denominator));
    return (static_cast<uint32_t>(numerator) << 16) | static_cast<uint32_t>(denominator);
}

// Word-gap unit in units of the font size.
double GapUnit(const Shape* shape) {
    double w = shape->saved.font.space_width * 0.4 * 0.001;
    return w < 0.01 ? 0.1 : w;
}

}  // namespace

void EliminateSkew(Matrix* m, PdfProc*) {
    if (m->a == 0 || m->d == 0) return;
    Vec u{m->a, m->b};
    Vec v{m->c, m->d};
    double lu = GetVectorLength(u);
    Vec e1{u.x / lu, u.y / lu};
    double p = MultiplyVectors(e1, v);
    Vec w{v.x - p * e1.x, v.y - p * e1.y};
    double lw = GetVectorLength(w);
    // Parallel rows leave nothing to normalise the second axis with: the
    // matrix goes out as it is. NaN coefficients take the same way.
    if (!(lw > 1e-12) || !(lu > 1e-12)) return;
    Vec e2{w.x / lw, w.y / lw};
    double s1 = MultiplyVectors(e1, u);
    double s2 = MultiplyVectors(e2, v);
    Matrix r{e1.x, e1.y, e2.x, e2.y, 0, 0};
    Matrix s{s1, 0, 0, s2, 0, 0};
    ConcatenateMatrix(&r, &s);
    m->a = r.a;
    m->b = r.b;
    m->c = r.c;
    m->d = r.d;
}

PdfStatus ApplyCurrentTransforms(Matrix* m, Shape* shape, double* scale, PdfProc* proc) {
    double s =
        (m->b != 0 && m->c != 0) ? SQRT((m->a * m->d - m->b * m->c) * 100) * 0.1 : fabs(m->a);
    shape->work.text_scale = s;
    *scale = s;
    if (*scale < 0.001) *scale = 1.0;

    double* coefficients[6] = {&m->a, &m->b, &m->c, &m->d, &m->e, &m->f};
    for (int i = 0; i < 6; ++i) {
        if (*coefficients[i] > 65535) return PDF_ERR_COEFFICIENT;
        if (i < 4) *coefficients[i] /= *scale;
    }
    if (!(m->a == 0 && m->d == 0) && !(m->b == 0 && m->c == 0)) EliminateSkew(m, proc);
    for (double* c : coefficients)
        if (fabs(*c) < 0.001) *c = 0;

    double h = PageHeightSum(proc);
    shape->work.line_start[0] = m->e;
    shape->work.line_start[1] = h - m->f;
    shape->saved.text_origin[0] = RoundCoordinate(m->e);
    shape->saved.text_origin[1] = RoundCoordinate(h - m->f);

    bool rotated = proc->section.f.rotation % 360 != 0;
    if (proc->res.options & VW_OPEN_TEXT_ONLY) {
        if (rotated) SetPageRotation(shape, nullptr, proc);
        return PDF_OK;
    }
    TransformList list;
    memset(&list, 0, sizeof list);
    TransformEntry& e = list.entries[0];
    e.flags = PDF_TRANSFORM_MATRIX;
    e.origin_x = shape->saved.text_origin[0];
    e.origin_y = shape->saved.text_origin[1];
    e.x_scale = TextRatio(m->a);
    e.y_scale = TextRatio(m->d);
    e.shear1 = TextRatio(m->b);
    e.shear2 = TextRatio(m->c);
    list.count = 1;
    if (rotated) {
        SetPageRotation(shape, &list.entries[1], proc);
        list.count = 2;
    }
    HostSetGraphicAttribute(proc, PDF_ATTR_TRANSFORM, 4 + 40 * list.count, &list);
    return PDF_OK;
}

void ResetTransformation(PdfProc* proc) {
    TransformList list;
    memset(&list, 0, sizeof list);
    list.count = 1;
    list.entries[0].flags = PDF_TRANSFORM_RESET;
    HostSetGraphicAttribute(proc, PDF_ATTR_TRANSFORM, 4 + 40, &list);
    proc->doc.f.shape.work.rotation_offsets[0] = 0;
    proc->doc.f.shape.work.rotation_offsets[1] = 0;
}

namespace {

// The Td test: f is the move along the line past the pen, dy across it.
bool TdGap(double f, double dy, const Shape* shape) {
    double fs = shape->saved.font_size;
    if (fabs(dy) >= fabs(fs)) return false;
    double w = GapUnit(shape);
    double tc = shape->saved.char_spacing;
    if (f >= 0) return f > fabs(fs * (w + tc));
    return -f > fabs(fs * shape->work.text_scale * (3 * w + tc + shape->saved.word_spacing));
}

// The Tm test: dx from the previous line end to the new line start, dy the
// distance between their baselines.
bool TmGap(double dx, double dy, const Shape* shape) {
    double fs = shape->saved.font_size;
    double s = shape->work.text_scale;
    if (fabs(dy) > fabs(fs * s)) return false;
    double t = GapUnit(shape) * fs * s;
    if (dx < 0) t *= 3;
    return fabs(dx) > t;
}

}  // namespace

uint16_t ApplyWordDelimeterTd(double dx, double dy, Shape* shape, PdfProc* proc) {
    ShapeWorking& k = shape->work;
    k.gap_pending = 0;
    if (k.word_separator) return 1;
    // Glyph geometry sees the move when the next character is shown.
    if (WordGeometry(proc)) return 0;
    if (!(shape->saved.font_size > 0.01)) {
        // Producers that position a line before they set its font (Td, then
        // Tf) get the test when the size arrives.
        k.gap_pending = 1;
        k.gap_distance[0] = dx - k.advance;
        k.gap_distance[1] = dy;
        return 0;
    }
    if (!TdGap(dx - k.advance, dy, shape)) return 0;
    HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);
    return 1;
}

void ApplyWordDelimeterTm(Shape* shape, PdfProc* proc) {
    ShapeWorking& k = shape->work;
    k.gap_pending = 0;
    if (k.word_separator || WordGeometry(proc)) return;
    double x = k.line_start[0] + k.rotation_offsets[0];
    double y = k.line_start[1] + k.rotation_offsets[1];
    double dx = x - k.prev_line_end[0];
    double dy = k.prev_line_end[1] - y;
    if (!(shape->saved.font_size > 0.01)) {
        k.gap_pending = 2;
        k.gap_distance[0] = dx;
        k.gap_distance[1] = dy;
        return;
    }
    if (TmGap(dx, dy, shape)) {
        HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);
        k.word_separator = 1;
    }
}

void ApplyPendingWordDelimeter(Shape* shape, PdfProc* proc) {
    ShapeWorking& k = shape->work;
    if (k.gap_pending == 0 || !(shape->saved.font_size > 0.01)) return;
    bool td = k.gap_pending == 1;
    k.gap_pending = 0;
    if (k.word_separator) return;
    if (td ? TdGap(k.gap_distance[0], k.gap_distance[1], shape)
           : TmGap(k.gap_distance[0], k.gap_distance[1], shape)) {
        HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);
        k.word_separator = 1;
    }
}

// ---- Word gaps from glyph geometry ---------------------------------------
//
// With the extension, a word gap is decided where a character is shown: the
// point where its glyph starts is compared, in the current text space, with
// the point where the previous glyph ended. The letter spacing of the text
// being shown (Tc or TJ numbers that space all its letters alike) is taken
// off first, so that kerning and letter-spaced text never split a word,
// while a move of any kind (TJ number, Tc, Td, Tm, a new text object) wider
// than the threshold makes a gap.

namespace {

// Threshold of a gap in em: a share of the font size, or of the width of
// the font's own space glyph when it has one, kept within limits (measured
// against pdftotext's words on TeX, Ghostscript and office documents).
constexpr double kGapEm = 0.10;
constexpr double kGapOfSpace = 0.4;
constexpr double kGapMin = 0.08, kGapMax = 0.12;
// A move back by more than this (em) starts another word, and so does one
// across the line by this much.
constexpr double kBackEm = 2.0;
constexpr double kAcrossEm = 1.0;

double GapThreshold(const FontRecord* font) {
    if (!(font->ext & PDF_FONT_EXT_OWN_SPACE) || font->space_width == 0) return kGapEm;
    double t = font->space_width * 0.001 * kGapOfSpace;
    return t < kGapMin ? kGapMin : t > kGapMax ? kGapMax : t;
}

// The point x along the baseline of the text line matrix, in default user
// space.
void UserPoint(const Shape* shape, double x, double out[2]) {
    const Matrix& t = shape->work.text_matrix;
    const Matrix& c = shape->saved.ctm;
    double ux = x * t.a + t.e, uy = x * t.b + t.f;
    out[0] = ux * c.a + uy * c.c + c.e;
    out[1] = ux * c.b + uy * c.d + c.f;
}

}  // namespace

bool WordGeometry(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_WORD_GEOMETRY) != 0;
}

bool GlyphGeometry(const PdfProc* proc) {
    return (proc->res.options & (VW_OPEN_EXT_WORD_GEOMETRY | VW_OPEN_EXT_ACCENTS)) != 0;
}

void SetLineMatrix(Shape* shape, const Matrix* m) {
    shape->work.text_matrix = *m;
}

void MoveLineMatrix(Shape* shape, double tx, double ty) {
    Matrix& t = shape->work.text_matrix;
    t.e += tx * t.a + ty * t.c;
    t.f += tx * t.b + ty * t.d;
}

void NoteGlyphEnd(double end, Shape* shape) {
    ShapeWorking& k = shape->work;
    UserPoint(shape, end, k.glyph_end);
    k.glyph_end_valid = 1;
    k.gap_tested = 0;
}

void PenPoint(const Shape* shape, double out[2]) {
    UserPoint(shape, shape->work.advance, out);
}

bool MoveInEm(const Shape* shape, const double from[2], const double to[2], double* along,
              double* across) {
    double fs = fabs(shape->saved.font_size);
    if (!(fs > 0.01)) return false;
    Matrix m = shape->work.text_matrix;
    ConcatenateMatrix(&m, &shape->saved.ctm);
    double det = m.a * m.d - m.b * m.c;
    if (!(fabs(det) > 1e-12)) return false;
    double dx = to[0] - from[0], dy = to[1] - from[1];
    *along = (dx * m.d - dy * m.c) / det / fs;
    *across = fabs((dy * m.a - dx * m.b) / det) / fs;
    return true;
}

bool IsWordGap(const Shape* shape, const double end[2], const double start[2]) {
    double along = 0, across = 0;
    if (!MoveInEm(shape, end, start, &along, &across)) return false;
    double gap = along - shape->work.letter_spacing;
    return across >= kAcrossEm || gap > GapThreshold(&shape->saved.font) || gap < -kBackEm;
}

void ApplyWordGapFromGeometry(uint16_t code, Shape* shape, PdfProc* proc) {
    ShapeWorking& k = shape->work;
    bool tested = k.gap_tested != 0;
    k.gap_tested = 1;
    if (!k.glyph_end_valid || tested || k.word_separator || code == 32) return;
    const double* end = GapReference(code, shape, proc);
    double start[2];
    PenPoint(shape, start);
    if (end && IsWordGap(shape, end, start)) {
        // Before the letter an accent waits for, the gap goes out first.
        k.held_keep = end != k.glyph_end;
        HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);
        k.held_keep = 0;
        k.word_separator = 1;
    }
}
