// Path painting, clipping, shading and line-style operators. The painting
// operators send the drawing attributes (fill rule, pen, brush) and then the
// path; W and W* report the path at once as a clip.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Checked at the start of each painting, clipping and shading operator, so that in text-only mode
// nothing is sent and no graphics state is changed. The line-style operators do not check it.
bool TextOnly(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_TEXT_ONLY) != 0;
}

// The dash array as the pens extension keeps it: up to eight values, an odd
// count taken twice as PDF repeats it; an array of no length (negative
// values, all zero) is solid.
void StoreDash(const PDFObjList* dashes, double phase, ShapeExtSaved* ext) {
    // Cleared first, so each early return below leaves a solid line.
    ext->dash_count = 0;
    ext->dash_phase = 0;
    const uint32_t n = dashes ? dashes->count : 0;
    if (n == 0) return;
    const auto* e = static_cast<const PDFObj*>(dashes->block);
    // Twice the kept number leaves room to write an odd pattern a second time.
    float values[2 * PDF_DASH_VALUES];
    double total = 0;
    const uint32_t kept = n > uint32_t{PDF_DASH_VALUES} ? uint32_t{PDF_DASH_VALUES} : n;
    for (uint32_t i = 0; i < kept; ++i) {
        const double v = PDFObjNumber(&e[i]);
        // Written as a negated comparison so that NaN is rejected along with negative values.
        if (!(v >= 0) || !isfinite(v)) return;
        values[i] = static_cast<float>(v);
        total += v;
    }
    if (total <= 0) return;
    uint32_t count = kept;
    if (count % 2) {
        // [3] becomes [3 3] and [1 2 3] becomes [1 2 3 1 2 3]. When the doubled pattern would
        // exceed the limit, the last value is dropped instead, which also makes the count even.
        if (2 * count <= PDF_DASH_VALUES) {
            for (uint32_t i = 0; i < count; ++i) values[count + i] = values[i];
            count *= 2;
        } else {
            --count;
        }
    }
    memcpy(ext->dash, values, sizeof(float) * count);
    ext->dash_count = static_cast<uint8_t>(count);
    ext->dash_phase = isfinite(phase) ? static_cast<float>(phase) : 0.0f;
}

// Sends a local 32-bit copy of the rule, so the size passed matches the variable whatever the
// width of the state's field.
void SendFillRule(Shape* shape, PdfProc* proc) {
    uint32_t rule = shape->saved.fill_rule;
    HostSetGraphicAttribute(proc, PDF_ATTR_FILL_RULE, sizeof rule, &rule);
}

// The extension's pen goes out before the basic pen record. The basic width is scaled separately
// for each axis: width 2 with a = 1.5 and d = 3 gives 3 and 6.
void SendPen(Shape* shape, PdfProc* proc) {
    SendExtPen(shape, proc);
    const ShapeSaved& s = shape->saved;
    PenRecord pen = {s.pen_style, DoubleToInt32(s.line_width * s.ctm.a),
                     DoubleToInt32(s.line_width * s.ctm.d), s.stroke_color};
    HostSetGraphicAttribute(proc, PDF_ATTR_PEN, sizeof pen, &pen);
}

// The brush record goes first, and the details of a gradient or tiling follow only if the host
// asked for that extension. For a gradient, brush_value is the key under which cmdsh kept its
// description.
void SendBrush(Shape* shape, PdfProc* proc) {
    BrushRecord brush = {shape->saved.brush_style, GetCurrentNonStrokingColor(shape),
                         shape->saved.brush_value};
    HostSetGraphicAttribute(proc, PDF_ATTR_BRUSH, sizeof brush, &brush);
    if (shape->saved.brush_style == PDF_BRUSH_GRADIENT && HasExtension(proc, VW_OPEN_EXT_GRADIENTS))
        SendGradient(shape->saved.brush_value, proc);
    if (shape->saved.brush_style == PDF_BRUSH_TILING && HasExtension(proc, VW_OPEN_EXT_TILING))
        SendTilingFill(shape, proc);
}

// The mode and pen have to be in place before DescribePath, since the path is drawn with the
// attributes sent ahead of it.
PdfStatus Stroke(Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    shape->saved.paint_mode = PDF_PAINT_STROKE;
    SendPen(shape, proc);
    DescribePath(shape, 0, 1, proc);
    return PDF_OK;
}

// Stores the rule in the saved state as well as sending it, so it stays the current rule after
// this operator.
PdfStatus Fill(Shape* shape, uint32_t rule, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    shape->saved.paint_mode = PDF_PAINT_FILL;
    shape->saved.fill_rule = rule;
    SendFillRule(shape, proc);
    SendBrush(shape, proc);
    DescribePath(shape, 0, 1, proc);
    return PDF_OK;
}

// Sends both pen and brush but describes the path once, so the host fills and strokes the same
// outline in one go.
PdfStatus FillStroke(Shape* shape, uint32_t rule, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    shape->saved.paint_mode = PDF_PAINT_BOTH;
    shape->saved.fill_rule = rule;
    SendFillRule(shape, proc);
    SendPen(shape, proc);
    SendBrush(shape, proc);
    DescribePath(shape, 0, 1, proc);
    return PDF_OK;
}

// Reports the path as a clip through the second argument of DescribePath, which is 0 in the
// painting calls. clip_pending is set first and tells a following cmdn that the path belongs to a
// clip.
PdfStatus Clip(Shape* shape, uint32_t rule, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    shape->saved.fill_rule = rule;
    SendFillRule(shape, proc);
    shape->work.clip_pending = 1;
    DescribePath(shape, 1, 1, proc);
    return PDF_OK;
}

}  // namespace

PdfStatus cmdS(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return Stroke(shape, proc);
}

// The subpath is closed before the stroke so that the closing segment is drawn too. Text-only mode
// is tested here as well, because Stroke's own test would come after cmdh had run.
PdfStatus cmds(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    cmdh(operands, count, shape, proc);
    return Stroke(shape, proc);
}

PdfStatus cmdf(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return Fill(shape, PDF_FILL_NONZERO, proc);
}

// PDF keeps F as an older spelling of f, so both use the nonzero rule.
PdfStatus cmdF(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return Fill(shape, PDF_FILL_NONZERO, proc);
}

PdfStatus cmdfStar(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return Fill(shape, PDF_FILL_EVEN_ODD, proc);
}

PdfStatus cmdB(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return FillStroke(shape, PDF_FILL_NONZERO, proc);
}

PdfStatus cmdBStar(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return FillStroke(shape, PDF_FILL_EVEN_ODD, proc);
}

// Same as B after closing the subpath; cmdh has to run before the path is described.
PdfStatus cmdb(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    cmdh(operands, count, shape, proc);
    return FillStroke(shape, PDF_FILL_NONZERO, proc);
}

PdfStatus cmdbStar(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    cmdh(operands, count, shape, proc);
    return FillStroke(shape, PDF_FILL_EVEN_ODD, proc);
}

// Ends the path without painting. With a clip pending the path is described as a clip again;
// otherwise its runs are discarded, so they cannot join the next path.
PdfStatus cmdn(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    if (shape->work.clip_pending)
        DescribePath(shape, 1, 1, proc);
    else
        DestroyPathList(proc);
    // Both fields are reset on either route, so the next construction operator starts from an
    // ended path.
    shape->saved.new_subpath = 0;
    shape->work.path_mode = PDF_PATH_ENDED;
    return PDF_OK;
}

PdfStatus cmdW(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return Clip(shape, PDF_FILL_NONZERO, proc);
}

PdfStatus cmdWStar(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    return Clip(shape, PDF_FILL_EVEN_ODD, proc);
}

namespace {

// Gradients extension: a shading without BBox fills the page (the host's
// clip then keeps what the current clip lets through): the crop box's
// corners taken back into user space. Nothing when the CTM is singular.
void PagePath(Shape* shape, PdfProc* proc) {
    const Matrix& m = shape->saved.ctm;
    const double det = m.a * m.d - m.b * m.c;
    // The negated test catches a zero determinant and NaN alike; without it the divisions below
    // could give unusable coordinates.
    if (!(fabs(det) > 0) || !isfinite(det)) return;
    const int32_t* box = proc->section.f.page_box;
    // An odd number of quarter turns swaps the axes: 90 and 270 count as turned, 0 and 180 do not.
    const bool turned = (proc->section.f.rotation / 90) % 2 != 0;
    // The crop box in unrotated page space.
    const double x1 = turned ? box[1] : box[0], y1 = turned ? box[0] : box[1];
    const double x2 = turned ? box[3] : box[2], y2 = turned ? box[2] : box[3];
    const double corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int i = 0; i < 4; ++i) {
        // Inverts the CTM: the translation is subtracted here, then the 2x2 part is undone below.
        // With the matrix [2 0 0 2 10 20], corner (110, 220) becomes (100, 200) and then the user
        // point (50, 100).
        const double px = corners[i][0] - m.e, py = corners[i][1] - m.f;
        PDFObj xy[2];
        memset(xy, 0, sizeof xy);
        xy[0].type = xy[1].type = PDF_REAL;
        xy[0].value.real = (m.d * px - m.c * py) / det;
        xy[1].value.real = (m.a * py - m.b * px) / det;
        // Feeding the corners through the ordinary path operators applies the CTM again, which
        // brings them back to the crop box.
        if (i == 0)
            cmdm(xy, 2, shape, proc);
        else
            cmdl(xy, 2, shape, proc);
    }
    cmdh(nullptr, 0, shape, proc);
}

}  // namespace

// Fills the shading's BBox, or the current path, with its gradient brush.
// Object lookups move the file, so its position is kept.
PdfStatus cmdsh(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    KeptFilePosition kept(proc->res.file);
    PDFObj shading, bbox, type;
    // All three objects are zeroed up front because they are freed at the end on every route,
    // including those where a lookup was never made.
    memset(&shading, 0, sizeof shading);
    memset(&bbox, 0, sizeof bbox);
    memset(&type, 0, sizeof type);
    const bool gradients = HasExtension(proc, VW_OPEN_EXT_GRADIENTS);
    PdfResourceCategory shadings;
    PdfStatus status = BorrowResourceCategory("Shading", &shadings, proc);
    if (status == PDF_OK)
        status = GetResourceEntry(&shadings, PDFObjText(operands), &shading, proc);
    ReleaseResourceCategory(&shadings, proc);
    if (status == PDF_OK) {
        PDFObjList* corners = nullptr;
        bool boxed = false;
        if (GetDictObj(&shading, "BBox", &bbox, proc) == PDF_OK && (corners = PDFObjArray(&bbox))) {
            int32_t r[4] = {0, 0, 0, 0};
            if (Array2Rect(corners, r, proc) == PDF_OK) {
                NormalizeRect(r);
                // From the upper left corner, as "x1 y2 (x2 - x1) (y1 - y2) re"
                // would go, without forming differences that may not fit.
                AddRectanglePath(UserPoint(r[0], r[3], shape, proc),
                                 UserPoint(r[2], r[1], shape, proc), shape, proc);
                boxed = true;
            }
        }
        status = GetDictObj(&shading, "ShadingType", &type, proc);
        if (status == PDF_OK) {
            // Must come before KeepShadingGradient, which files the shading under the brush_value
            // in force after this call.
            CreateGradientBrush(static_cast<int32_t>(PDFObjNumber(&type)), shape, proc);
            if (gradients) {
                // The page outline is used only when there is neither a usable BBox nor a path
                // already built.
                if (!boxed && proc->res.path_list.count == 0) PagePath(shape, proc);
                KeepShadingGradient(&shading, &shape->saved.ctm, shape->saved.brush_value, proc);
            }
            // Runs last because the fill sends the brush, and with the extension on also the
            // gradient kept just above.
            cmdf(nullptr, 0, shape, proc);
        }
    }
    FreePDFObj(&type, proc);
    FreePDFObj(&bbox, proc);
    FreePDFObj(&shading, proc);
    return status;
}

// Keeps the width twice: as a float for the pens extension, where a negative or non-finite value
// becomes 1, and as an integer for the basic pen.
PdfStatus cmdw(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    const double exact = PDFObjNumber(operands);
    shape->saved.ext.line_width = exact >= 0 && isfinite(exact) ? static_cast<float>(exact) : 1.0f;
    int32_t width = OperandCoordinate(operands);
    // Keeps a thin line from vanishing in the integer width: a real such as 0.3 that converts to 0
    // is raised to 1. A width of exactly 0 stays 0.
    if (width == 0 && operands->type != PDF_INTEGER) {
        double v = PDFObjNumber(operands);
        if (v > 0 && v < 1) width = 1;
    }
    shape->saved.line_width = width;
    return PDF_OK;
}

// The old cap bits are cleared first so that styles do not mix. Value 1, PDF's round cap, sets no
// bit: cleared bits stand for it, and any unknown value ends up the same.
PdfStatus cmdJ(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    uint16_t& style = shape->saved.pen_style;
    style &= ~PDF_PEN_CAP_MASK;
    if (operands->value.integer == 0) style |= PDF_PEN_CAP_BUTT;
    if (operands->value.integer == 2) style |= PDF_PEN_CAP_SQUARE;
    return PDF_OK;
}

// Works like cmdJ on the join bits: 0 is miter, 2 is bevel, and 1, PDF's round join, leaves them
// cleared.
PdfStatus cmdj(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    uint16_t& style = shape->saved.pen_style;
    style &= ~PDF_PEN_JOIN_MASK;
    if (operands->value.integer == 0) style |= PDF_PEN_JOIN_MITER;
    if (operands->value.integer == 2) style |= PDF_PEN_JOIN_BEVEL;
    return PDF_OK;
}

// Expects two operands, the array and the phase. The style bit records merely that the array has
// elements; the lengths themselves go to the extension state through StoreDash.
PdfStatus cmdd(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    uint16_t& style = shape->saved.pen_style;
    style &= ~PDF_PEN_DASH_MASK;
    const PDFObjList* dashes = PDFObjArray(operands);
    if (dashes && dashes->count > 0) style |= PDF_PEN_DASHED;
    StoreDash(dashes, PDFObjNumber(&operands[1]), &shape->saved.ext);
    return PDF_OK;
}
