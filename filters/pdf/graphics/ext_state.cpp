// The extension state that follows the graphics state: its page defaults,
// and the opacity, line-style and text-render records the host is told
// whenever what it was last told on the page no longer holds.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/lifecycle/host_calls.h"

namespace {

// Keeps the host's opacity, pen and text-render state in step with the shape while sending as
// little as possible. ResetHostExtensionState stores what the host assumes at the start of a page.
// After that, each sender builds its record from the saved shape state, compares it with the last
// one sent, and calls the host only on a difference. Opacity is compared by value, the other two
// by a fingerprint kept in the document fields. Each sender does nothing unless its extension is
// on.
constexpr float kDefaultMiterLimit = 10.0f;

// These are PDF's line cap numbers, so the default case yields 1, a round cap.
uint32_t CapCode(uint16_t style) {
    switch (style & PDF_PEN_CAP_MASK) {
        case PDF_PEN_CAP_BUTT:
            return 0;
        case PDF_PEN_CAP_SQUARE:
            return 2;
        default:
            return 1;
    }
}

// Numbered as PDF line joins: 0 miter, 1 round, 2 bevel, with round as the fallback.
uint32_t JoinCode(uint16_t style) {
    switch (style & PDF_PEN_JOIN_MASK) {
        case PDF_PEN_JOIN_MITER:
            return 0;
        case PDF_PEN_JOIN_BEVEL:
            return 2;
        default:
            return 1;
    }
}

void FillPen(const ShapeSaved& s, PdfExtPen* pen) {
    const double scale = CtmScale(&s.ctm);
    // The whole record is fingerprinted, unused dash entries included, so it must start from zero
    // for equal pens to compare equal.
    memset(pen, 0, sizeof *pen);
    pen->width = s.ext.line_width * scale;
    pen->miter_limit = s.ext.miter_limit;
    pen->dash_count = s.ext.dash_count;
    // The count is clamped before the loop so that the copy stays inside pen->dash.
    if (pen->dash_count > PDF_EXT_DASH_VALUES) pen->dash_count = PDF_EXT_DASH_VALUES;
    for (uint32_t i = 0; i < pen->dash_count; ++i) pen->dash[i] = s.ext.dash[i] * scale;
    // A solid line keeps phase 0, so a leftover phase can't make two solid pens look different.
    if (pen->dash_count) pen->dash_phase = s.ext.dash_phase * scale;
    pen->cap = CapCode(s.pen_style);
    pen->join = JoinCode(s.pen_style);
}

void FillTextRender(const ShapeSaved& s, PdfExtTextRender* record) {
    memset(record, 0, sizeof *record);
    record->mode = s.render_mode;
    const uint32_t m = s.render_mode;
    // These are the PDF text modes that stroke the glyphs. In other modes the stroke fields stay
    // zero, so a change of stroke colour or line width alone doesn't cause a resend.
    if (m == 1 || m == 2 || m == 5 || m == 6) {
        record->stroke_color = s.stroke_color;
        record->stroke_width = s.ext.line_width * CtmScale(&s.ctm);
    }
}

}  // namespace

// 32-bit FNV-1a over the raw bytes, padding included, which is why callers clear their records
// first. A hash of 0 is returned as 1, so 0 never stands for a real record.
uint32_t RecordFingerprint(const void* record, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(record);
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h ? h : 1;
}

double CtmScale(const Matrix* m) {
    // The square root of the determinant's size gives one average scale for both axes: a=2, d=8,
    // b=c=0 gives 4, so a line width of 1 becomes 4. A mirrored matrix gives the same result, and
    // a non-finite one gives 0.
    const double s = sqrt(fabs(m->a * m->d - m->b * m->c));
    return isfinite(s) ? s : 0.0;
}

void InitShapeExtensions(Shape* shape, PdfProc* proc) {
    ShapeExtSaved& e = shape->saved.ext;
    memset(&e, 0, sizeof e);
    e.line_width = 1.0f;
    e.miter_limit = kDefaultMiterLimit;
    e.fill_alpha = 255;
    e.stroke_alpha = 255;
    // Without the pens extension, pen_style is left as it was.
    if (HasExtension(proc, VW_OPEN_EXT_PENS))
        shape->saved.pen_style = PDF_PEN_CAP_BUTT | PDF_PEN_JOIN_MITER;
}

void ResetHostExtensionState(PdfProc* proc) {
    // The host starts each page with the defaults: opaque, PDF's default
    // pen under the identity matrix, text mode 0.
    PdfDocFields* doc = &proc->doc.f;
    doc->sent_fill_alpha = 255;
    doc->sent_stroke_alpha = 255;
    // The defaults go through the same fill functions as real shapes, so a shape still in the
    // default state gives the same fingerprint and nothing is sent. These values must match those
    // in InitShapeExtensions.
    ShapeSaved defaults;
    memset(&defaults, 0, sizeof defaults);
    defaults.ctm = Matrix{1, 0, 0, 1, 0, 0};
    defaults.pen_style = PDF_PEN_CAP_BUTT | PDF_PEN_JOIN_MITER;
    defaults.ext.line_width = 1.0f;
    defaults.ext.miter_limit = kDefaultMiterLimit;
    PdfExtPen pen;
    FillPen(defaults, &pen);
    doc->sent_pen = RecordFingerprint(&pen, sizeof pen);
    PdfExtTextRender text;
    FillTextRender(defaults, &text);
    doc->sent_text_render = RecordFingerprint(&text, sizeof text);
}

void SyncOpacity(Shape* shape, PdfProc* proc) {
    if (!HasExtension(proc, VW_OPEN_EXT_OPACITY)) return;
    const ShapeExtSaved& e = shape->saved.ext;
    PdfDocFields* doc = &proc->doc.f;
    // Both alphas travel in one record, so a change in either sends the pair.
    if (e.fill_alpha == doc->sent_fill_alpha && e.stroke_alpha == doc->sent_stroke_alpha) return;
    PdfExtOpacity record = {e.fill_alpha, e.stroke_alpha};
    HostSetGraphicAttribute(proc, PDF_EXT_ATTR_OPACITY, sizeof record, &record);
    doc->sent_fill_alpha = e.fill_alpha;
    doc->sent_stroke_alpha = e.stroke_alpha;
}

void SendExtPen(Shape* shape, PdfProc* proc) {
    if (!HasExtension(proc, VW_OPEN_EXT_PENS)) return;
    PdfExtPen pen;
    FillPen(shape->saved, &pen);
    const uint32_t print = RecordFingerprint(&pen, sizeof pen);
    if (print == proc->doc.f.sent_pen) return;
    HostSetGraphicAttribute(proc, PDF_EXT_ATTR_PEN, sizeof pen, &pen);
    // Stored only after the host call, so it describes the last pen sent.
    proc->doc.f.sent_pen = print;
}

void SendTextRender(Shape* shape, PdfProc* proc) {
    if (!HasExtension(proc, VW_OPEN_EXT_GLYPHS)) return;
    PdfExtTextRender record;
    FillTextRender(shape->saved, &record);
    const uint32_t print = RecordFingerprint(&record, sizeof record);
    if (print == proc->doc.f.sent_text_render) return;
    HostSetGraphicAttribute(proc, PDF_EXT_ATTR_TEXT_RENDER, sizeof record, &record);
    proc->doc.f.sent_text_render = print;
}

Matrix PatternBase(const Shape* shape, const PdfProc* proc) {
    if (shape->work.state_flags & PDF_STATE_IN_FORM)
        for (int slot = PDF_FORM_SLOTS - 1; slot >= 0; --slot)
            if (proc->res.form_slots[slot]) return proc->res.form_base[slot];
    return Matrix{1, 0, 0, 1, 0, 0};
}
