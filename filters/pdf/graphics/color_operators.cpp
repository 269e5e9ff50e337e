// Colour operators: the stroking and non-stroking colour words and colour
// spaces of the graphics state, pattern brushes, and the text colour that
// follows the fill colour.
#include "filters/pdf/graphics/color.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/host_calls.h"

namespace {

constexpr uint32_t kFillGray = 0x808080;    // fills in spaces without a conversion
constexpr uint32_t kStrokeGray = 0xC0C0C0;  // strokes likewise
constexpr int32_t kGroupAttributes = 8;
constexpr int32_t kItemInvisible = 15;

// A label or a path is open (IsTranslateInProgress).
bool TranslateInProgress(const Shape* shape) {
    return shape->work.path_mode == PDF_PATH_OPEN || shape->work.path_mode == PDF_PATH_LABEL_OPEN;
}

// Device colour into the fill word; on success the text colour follows.
PdfStatus SetFill(PdfStatus (*read)(PDFObj*, uint8_t, uint32_t*), PDFObj* operands, uint8_t count,
                  Shape* shape, PdfProc* proc) {
    const PdfStatus status = read(operands, count, &shape->saved.fill_color);
    if (status == PDF_OK) DescribeTextColor(shape->saved.fill_color, shape, proc);
    return status;
}

}  // namespace

void DescribeTextColor(uint32_t color, Shape* shape, PdfProc* proc) {
    if (!TranslateInProgress(shape)) {
        shape->saved.attrs_changed = 1;
        return;
    }
    switch (shape->saved.render_mode) {
        case 0:
        case 2:
        case 4:
        case 6:
            HostSetTaggedValue(proc, kGroupAttributes, kItemInvisible, 0, 0);
            HostSetTextColor(proc, 0, color);
            break;
        case 3:
            HostSetTaggedValue(proc, kGroupAttributes, kItemInvisible, 1, 0);
            break;
        case 1:
        case 5:
        case 7:
            HostSetTaggedValue(proc, kGroupAttributes, kItemInvisible, 0, 0);
            HostSetTextColor(proc, 0, 0);
            break;
        default:
            break;
    }
}

PdfStatus cmdCS(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdcs(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdSC(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    PdfStatus status =
        ReadColor(operands, count, &shape->saved.stroke_cs, &shape->saved.stroke_color, proc);
    if (status == PDF_ERR_NO_CONVERSION) {
        shape->saved.stroke_color = kStrokeGray;
        status = PDF_OK;
    }
    return status;
}

PdfStatus cmdsc(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    PdfStatus status =
        ReadColor(operands, count, &shape->saved.fill_cs, &shape->saved.fill_color, proc);
    if (status == PDF_OK) {
        DescribeTextColor(shape->saved.fill_color, shape, proc);
    } else if (status == PDF_ERR_NO_CONVERSION) {
        shape->saved.fill_color = kFillGray;
        DescribeTextColor(kFillGray, shape, proc);
        status = PDF_OK;
    } else {
        shape->saved.fill_color = kFillGray;
        DescribeTextColor(0, shape, proc);
    }
    return status;
}

PdfStatus cmdSCN(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdscn(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdG(PDFObj* operands, uint8_t count, Shape* shape, PdfProc*) {
    return ReadG(operands, count, &shape->saved.stroke_color);
}

PdfStatus cmdg(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    return SetFill(&ReadG, operands, count, shape, proc);
}

PdfStatus cmdRG(PDFObj* operands, uint8_t count, Shape* shape, PdfProc*) {
    return ReadRGB(operands, count, &shape->saved.stroke_color);
}

PdfStatus cmdrg(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    return SetFill(&ReadRGB, operands, count, shape, proc);
}

PdfStatus cmdK(PDFObj* operands, uint8_t count, Shape* shape, PdfProc*) {
    return ReadCMYK(operands, count, &shape->saved.stroke_color);
}

PdfStatus cmdk(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    return SetFill(&ReadCMYK, operands, count, shape, proc);
}
