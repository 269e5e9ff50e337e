// Graphics-state parameter dictionaries (gs) and the miter limit (M). As
// designed both are accepted and change nothing; with the opacity extension
// gs sets the fill and stroke opacity (ca, CA), and with the pens extension
// the line style it names (LW, LC, LJ, ML, D), as w, J, j, M and d would.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Handles the gs and M operators by writing opacity and line settings into the saved part of the
// shape. cmdgs looks its operand up in the ExtGState resources, turns ca and CA into bytes with
// Alpha and leaves the line style to ApplyLineStyle, which builds operands and calls the handlers
// of w, J, j and d, so a style set either way takes the same path. A missing key leaves its
// setting as it was, and both handlers return PDF_OK whatever they find.
uint8_t Alpha(double v) {
    // The negated test also catches NaN, which would otherwise reach the cast below.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
    return static_cast<uint8_t>(v * 255.0 + 0.5);
}

PDFObj IntegerOperand(double v) {
    PDFObj o;
    memset(&o, 0, sizeof o);
    o.type = PDF_INTEGER;
    o.value.integer = static_cast<int32_t>(v);
    return o;
}

void ApplyLineStyle(PDFObj* gs, Shape* shape, PdfProc* proc) {
    double v = 0;
    if (GetDictNumber(gs, "LW", &v, proc) && v >= 0) {
        PDFObj w;
        memset(&w, 0, sizeof w);
        w.type = PDF_REAL;
        w.value.real = v;
        cmdw(&w, 1, shape, proc);
    }
    if (GetDictNumber(gs, "LC", &v, proc)) {
        PDFObj cap = IntegerOperand(v);
        cmdJ(&cap, 1, shape, proc);
    }
    if (GetDictNumber(gs, "LJ", &v, proc)) {
        PDFObj join = IntegerOperand(v);
        cmdj(&join, 1, shape, proc);
    }
    // Limits below 1, and NaN, fail the test and keep the old value.
    if (GetDictNumber(gs, "ML", &v, proc) && v >= 1)
        shape->saved.ext.miter_limit = static_cast<float>(v);
    PDFObj dash;
    if (GetDictObj(gs, "D", &dash, proc) == PDF_OK) {
        PDFObjList* parts = dash.type == PDF_ARRAY ? PDFObjArray(&dash) : nullptr;
        // The two elements, dash array and phase, are exactly the operands cmdd is given; any
        // other form is ignored.
        if (parts && parts->count == 2) {
            PDFObj* e = static_cast<PDFObj*>(parts->block);
            if (e[0].type == PDF_ARRAY && (e[1].type == PDF_INTEGER || e[1].type == PDF_REAL))
                cmdd(e, 2, shape, proc);
        }
        // Only after cmdd, because e points into the block of this array.
        FreePDFObj(&dash, proc);
    }
}

}  // namespace

PdfStatus cmdgs(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    const bool opacity = HasExtension(proc, VW_OPEN_EXT_OPACITY);
    const bool pens = HasExtension(proc, VW_OPEN_EXT_PENS);
    if ((!opacity && !pens) || (proc->res.options & VW_OPEN_TEXT_ONLY)) return PDF_OK;
    KeptFilePosition kept(proc->res.file);
    PDFObj states, gs;
    // Zeroed first because both are freed at the end on every path, even when a null name means gs
    // was not looked up.
    memset(&states, 0, sizeof states);
    memset(&gs, 0, sizeof gs);
    const char* name = PDFObjText(operands);
    if (GetObjFromResources("ExtGState", &states, proc) == PDF_OK && name &&
        GetDictObj(&states, name, &gs, proc) == PDF_OK && gs.type == PDF_DICTIONARY) {
        double v = 0;
        if (opacity && GetDictNumber(&gs, "ca", &v, proc)) shape->saved.ext.fill_alpha = Alpha(v);
        if (opacity && GetDictNumber(&gs, "CA", &v, proc)) shape->saved.ext.stroke_alpha = Alpha(v);
        if (pens) ApplyLineStyle(&gs, shape, proc);
    }
    UnlockPDFObj(operands);
    FreePDFObj(&gs, proc);
    FreePDFObj(&states, proc);
    SyncOpacity(shape, proc);
    return PDF_OK;
}

PdfStatus cmdM(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (!HasExtension(proc, VW_OPEN_EXT_PENS)) return PDF_OK;
    const double v = PDFObjNumber(operands);
    if (v >= 1 && isfinite(v)) shape->saved.ext.miter_limit = static_cast<float>(v);
    return PDF_OK;
}
