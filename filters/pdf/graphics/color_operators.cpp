// Colour operators: the stroking and non-stroking colour words and colour
// spaces of the graphics state, pattern brushes, and the text colour that
// follows the fill colour.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

constexpr uint32_t kFillGray = 0x808080;    // fills in spaces without a conversion
constexpr uint32_t kStrokeGray = 0xC0C0C0;  // strokes likewise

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

// Extension: scn and SCN read colours in every space sc and SC read, and a
// page that chose no space colours in DeviceGray, its initial space.
bool FullColor(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_COLOR) != 0;
}

// Functions extension: Separation and DeviceN colours go through their tint
// transforms, with scn and SCN as with sc and SC.
bool TintSpace(const ColorSpace* cs, const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_FUNCTIONS) &&
           (cs->type == PDF_CS_SEPARATION || cs->type == PDF_CS_DEVICE_N);
}

// The space colours are read in: the record itself, or with the extension and
// no space chosen yet, DeviceGray (in `gray`).
ColorSpace* Effective(ColorSpace* cs, ColorSpace* gray, const PdfProc* proc) {
    if (cs->type != 0 || !FullColor(proc)) return cs;
    memset(gray, 0, sizeof *gray);
    gray->type = PDF_CS_DEVICE_GRAY;
    return gray;
}

// cs and CS: a family name sets the type; any other name is read from the
// page's ColorSpace resources.
PdfStatus SetColorSpace(PDFObj* operands, uint8_t count, ColorSpace* cs, PdfProc* proc) {
    if (count < 1 || operands[0].type != PDF_NAME) return PDF_ERR_SYNTAX;
    const uint32_t type = GetColorType(&operands[0], proc);
    memset(cs, 0, sizeof *cs);
    if (type != PDF_CS_NONE) {
        cs->type = type;
        return PDF_OK;
    }
    cs->type = PDF_CS_RESOURCE;
    const char* name = PDFObjText(&operands[0]);
    const PdfStatus status = ReadPageColorSpace(name, proc->doc.f.section, cs, proc);
    ShareCsIndexed(cs, name, proc);
    UnlockPDFObj(&operands[0]);
    return status;
}

bool IccReadable(const ColorSpace* cs) {
    const uint16_t n = cs->params.components;
    return n == 1 || n == 3 || n == 4;
}

// The operands as gray, RGB or CMYK by the ICCBased space's N; the word stays
// when the operands do not fit.
void ReadIccColor(PDFObj* operands, uint8_t count, const ColorSpace* cs, uint32_t* color) {
    switch (cs->params.components) {
        case 1:
            ReadG(operands, count, color);
            break;
        case 3:
            ReadRGB(operands, count, color);
            break;
        case 4:
            ReadCMYK(operands, count, color);
            break;
    }
}

// Looks `key` up in `dict` and frees what it held before.
PdfStatus Lookup(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    PDFObj found;
    const PdfStatus status = GetDictObj(dict, key, &found, proc);
    FreePDFObj(out, proc);
    memset(out, 0, sizeof *out);
    if (status == PDF_OK) MovePDFObj(out, &found, proc);
    return status;
}

// scn in a Pattern space: a tiling pattern becomes brush kind 2, a shading
// pattern a gradient brush. The document file position is kept.
PdfStatus SetPatternBrush(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    PDFObj* name = count ? &operands[count - 1] : nullptr;
    VwIo* file = proc->res.file;
    uint32_t position = 0;
    const bool kept = file && file->tell && file->tell(file, &position) == 0;
    PDFObj pattern, value;
    memset(&pattern, 0, sizeof pattern);
    memset(&value, 0, sizeof value);
    PdfResourceCategory patterns;
    PdfStatus status = BorrowResourceCategory("Pattern", &patterns, proc);
    const char* key = name && name->type == PDF_NAME ? PDFObjText(name) : nullptr;
    // The pattern object's number names its cells (tiling extension).
    uint32_t pattern_key[2] = {0, 0};
    if (status == PDF_OK && key) GetResourceEntryKey(&patterns, key, pattern_key, proc);
    if (status == PDF_OK)
        status = key ? GetResourceEntry(&patterns, key, &pattern, proc) : PDF_ERR_NOT_FOUND;
    ReleaseResourceCategory(&patterns, proc);
    if (status == PDF_OK) status = Lookup(&pattern, "PatternType", &value, proc);
    if (status == PDF_OK) {
        const int32_t pattern_type = value.type == PDF_INTEGER ? value.value.integer : 0;
        if (pattern_type == 1) {
            shape->saved.brush_style = PDF_BRUSH_TILING;
            shape->saved.brush_value = 2;
            if (HasExtension(proc, VW_OPEN_EXT_TILING))
                UseTilingPattern(&pattern, pattern_key, operands, count, shape, proc);
        } else if (pattern_type == 2) {
            // The pattern space, for the gradients extension: its Matrix
            // under the default space of the content.
            Matrix space = {1, 0, 0, 1, 0, 0};
            double m[6] = {1, 0, 0, 1, 0, 0};
            if (Lookup(&pattern, "Matrix", &value, proc) == PDF_OK && value.type == PDF_ARRAY)
                Read23Matrix(&value, m, proc);
            space = Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
            const Matrix base = PatternBase(shape, proc);
            ConcatenateMatrix(&space, &base);
            status = Lookup(&pattern, "Shading", &pattern, proc);
            if (status == PDF_OK) status = Lookup(&pattern, "ShadingType", &value, proc);
            if (status == PDF_OK) {
                CreateGradientBrush(value.type == PDF_INTEGER ? value.value.integer : 0, shape,
                                    proc);
                if (HasExtension(proc, VW_OPEN_EXT_GRADIENTS))
                    KeepShadingGradient(&pattern, &space, shape->saved.brush_value, proc);
            }
        } else {
            status = PDF_ERR_MALFORMED;
        }
    }
    if (name) UnlockPDFObj(name);
    FreePDFObj(&value, proc);
    FreePDFObj(&pattern, proc);
    if (kept) file->seek(file, VW_SEEK_SET, static_cast<int32_t>(position));
    return status;
}

}  // namespace

void DescribeTextColor(uint32_t color, Shape* shape, PdfProc* proc) {
    if (!TranslateInProgress(shape)) {
        shape->saved.attrs_changed = 1;
        return;
    }
    SendTextRender(shape, proc);
    switch (shape->saved.render_mode) {
        case 0:
        case 2:
        case 4:
        case 6:
            HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, PDF_ATTRIBUTE_INVISIBLE, 0, 0);
            HostSetTextColor(proc, 0, color);
            break;
        case 3:
            HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, PDF_ATTRIBUTE_INVISIBLE, 1, 0);
            break;
        case 1:
        case 5:
        case 7:
            HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, PDF_ATTRIBUTE_INVISIBLE, 0, 0);
            HostSetTextColor(proc, 0, 0);
            break;
        default:
            break;
    }
}

PdfStatus cmdCS(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    return SetColorSpace(operands, count, &shape->saved.stroke_cs, proc);
}

PdfStatus cmdcs(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    return SetColorSpace(operands, count, &shape->saved.fill_cs, proc);
}

PdfStatus cmdSC(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    ColorSpace gray;
    PdfStatus status = ReadColor(operands, count, Effective(&shape->saved.stroke_cs, &gray, proc),
                                 &shape->saved.stroke_color, proc);
    if (status == PDF_ERR_NO_CONVERSION) {
        shape->saved.stroke_color = kStrokeGray;
        status = PDF_OK;
    }
    return status;
}

PdfStatus cmdsc(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    ColorSpace gray;
    PdfStatus status = ReadColor(operands, count, Effective(&shape->saved.fill_cs, &gray, proc),
                                 &shape->saved.fill_color, proc);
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

PdfStatus cmdSCN(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    ColorSpace* cs = &shape->saved.stroke_cs;
    if (cs->type == PDF_CS_ICC_BASED) {
        ReadIccColor(operands, count, cs, &shape->saved.stroke_color);
    } else if (FullColor(proc) || TintSpace(cs, proc)) {
        ColorSpace gray;
        if (ReadColor(operands, count, Effective(cs, &gray, proc), &shape->saved.stroke_color,
                      proc) != PDF_OK)
            shape->saved.stroke_color = kStrokeGray;
    } else {
        shape->saved.stroke_color = kStrokeGray;
    }
    return PDF_OK;
}

PdfStatus cmdscn(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    ColorSpace* cs = &shape->saved.fill_cs;
    PdfStatus status = PDF_OK;
    if (cs->type == PDF_CS_PATTERN) {
        status = SetPatternBrush(operands, count, shape, proc);
    } else if (cs->type == PDF_CS_ICC_BASED && IccReadable(cs)) {
        ReadIccColor(operands, count, cs, &shape->saved.fill_color);
        DescribeTextColor(shape->saved.fill_color, shape, proc);
        return PDF_OK;
    } else if ((FullColor(proc) && cs->type != PDF_CS_ICC_BASED) || TintSpace(cs, proc)) {
        ColorSpace gray;
        if (ReadColor(operands, count, Effective(cs, &gray, proc), &shape->saved.fill_color,
                      proc) == PDF_OK) {
            DescribeTextColor(shape->saved.fill_color, shape, proc);
            return PDF_OK;
        }
    }
    shape->saved.fill_color = kFillGray;
    DescribeTextColor(0, shape, proc);
    return status;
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
