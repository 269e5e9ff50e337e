// Tiling patterns for the tiling extension: the first scn of a pattern on a
// page delivers its cell between begin and end records, run as a form in a
// fresh graphics state placed by the pattern's Matrix under the content's
// default space; fills with the pattern then name the cell. Which cells a
// page has delivered, and at which command, lives in the resources, so a
// read restored to an earlier position delivers again exactly the cells it
// delivered the first time from there on.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/images.h"
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

PdfPatternCell* Cells(PdfProc* proc) {
    return static_cast<PdfPatternCell*>(proc->res.pattern_cells.block);
}

bool Numbers(PDFObj* dict, const char* key, double* out, uint32_t want, PdfProc* proc) {
    PDFObj v;
    if (GetDictObj(dict, key, &v, proc) != PDF_OK) return false;
    PDFObjList* list = v.type == PDF_ARRAY ? PDFObjArray(&v) : nullptr;
    const bool ok = list && list->count >= want;
    if (ok) {
        const auto* e = static_cast<const PDFObj*>(list->block);
        for (uint32_t i = 0; i < want; ++i) out[i] = PDFObjNumber(&e[i]);
    }
    FreePDFObj(&v, proc);
    return ok;
}

double Number(PDFObj* dict, const char* key, double fallback, PdfProc* proc) {
    PDFObj v;
    if (GetDictObj(dict, key, &v, proc) != PDF_OK) return fallback;
    const double r = v.type == PDF_INTEGER || v.type == PDF_REAL ? PDFObjNumber(&v) : fallback;
    FreePDFObj(&v, proc);
    return r;
}

// The entry of this pattern, placement and page; with `create` a new one
// when there is none (a full table gives up entries of other pages first).
// Null when there is none or none can be had.
PdfPatternCell* CellFor(const uint32_t key[2], const double m[6], bool create, PdfProc* proc) {
    List& cells = proc->res.pattern_cells;
    const uint16_t page = proc->doc.f.section;
    for (uint32_t i = 0; i < cells.count; ++i) {
        PdfPatternCell* c = Cells(proc) + i;
        if (c->number == key[0] && c->generation == key[1] && c->page == page &&
            memcmp(c->matrix, m, sizeof c->matrix) == 0)
            return c;
    }
    if (!create) return nullptr;
    PdfPatternCell entry;
    memset(&entry, 0, sizeof entry);
    entry.number = key[0];
    entry.generation = key[1];
    memcpy(entry.matrix, m, sizeof entry.matrix);
    entry.page = page;
    if (cells.count == PDF_PATTERN_CELLS) {
        for (uint32_t i = 0; i < cells.count; ++i)
            if (Cells(proc)[i].page != page) {
                Cells(proc)[i] = entry;
                return Cells(proc) + i;
            }
        return nullptr;
    }
    if (AddElementToList(&cells, &entry, sizeof entry, proc) != PDF_OK) return nullptr;
    return Cells(proc) + (cells.count - 1);
}

// Runs the cell between its begin and end records. The page's state is put
// back whole afterwards, and clips the cell set are dropped from the host
// again.
void DeliverCell(PDFObj* pattern, uint32_t id, const PdfExtPatternCell& record, Shape* shape,
                 PdfProc* proc) {
    HostEmitGraphicObject(proc, PDF_EXT_OBJ_PATTERN_BEGIN, sizeof record, &record);
    Shape* saved = static_cast<Shape*>(PdfAlloc(proc, sizeof(Shape)));
    if (saved) {
        memcpy(saved, shape, sizeof *shape);
        HandleArray paths = proc->res.path_list;
        memset(&proc->res.path_list, 0, sizeof proc->res.path_list);
        const uint16_t clips = proc->doc.f.clip_tag_counter;
        // A fresh state under the content's default space; DoForm adds the
        // pattern's Matrix as it adds a form's.
        const uint8_t flags = shape->work.state_flags & PDF_STATE_IN_FORM;
        memset(shape, 0, sizeof *shape);
        shape->saved.ctm = PatternBase(saved, proc);
        shape->saved.line_width = 1;
        shape->saved.ext.line_width = 1.0f;
        shape->saved.ext.miter_limit = saved->saved.ext.miter_limit;
        shape->saved.ext.fill_alpha = 255;
        shape->saved.ext.stroke_alpha = 255;
        if (proc->res.options & VW_OPEN_EXT_PENS)
            shape->saved.pen_style = PDF_PEN_CAP_BUTT | PDF_PEN_JOIN_MITER;
        shape->saved.attrs_changed = 1;
        shape->work.text_scale = 1.0;
        shape->work.path_mode = PDF_PATH_ENDED;
        shape->work.state_flags = flags;
        SyncOpacity(shape, proc);
        DoForm(pattern, shape, proc);
        DestroyPathList(proc);
        proc->res.path_list = paths;
        memcpy(shape, saved, sizeof *shape);
        PdfFree(proc, saved);
        if (proc->doc.f.clip_tag_counter != clips) {
            uint16_t tags[PDF_CLIP_COLLECT_DEEP];
            uint16_t count = CollectClipTags(shape, proc, tags);
            for (uint16_t i = 0; i < shape->saved.clip_tag_count && i < PDF_CLIP_TAGS &&
                                 count < PDF_CLIP_COLLECT_DEEP;
                 ++i)
                tags[count++] = shape->saved.clip_tags[i];
            ReselectClipTags(shape, proc, tags, count);
        }
        SyncOpacity(shape, proc);
    }
    PdfExtPatternEnd end = {id};
    HostEmitGraphicObject(proc, PDF_EXT_OBJ_PATTERN_END, sizeof end, &end);
}

// The colour of an uncoloured pattern: the scn operands before the name,
// in the Pattern space's base.
uint32_t UncolouredColor(PDFObj* operands, uint8_t count, const ColorSpace* cs, PdfProc* proc) {
    ColorSpace base;
    memset(&base, 0, sizeof base);
    base.type = cs->params.pattern.base_type;
    base.params.components = cs->params.pattern.components;
    uint32_t color = 0;
    if (base.type != 0 && count > 1) ReadColor(operands, count - 1, &base, &color, proc);
    return color;
}

}  // namespace

void UseTilingPattern(PDFObj* pattern, const uint32_t key[2], PDFObj* operands, uint8_t count,
                      Shape* shape, PdfProc* proc) {
    ShapeExtSaved& ext = shape->saved.ext;
    ext.pattern = 0;
    ext.pattern_color = 0;
    const double paint = Number(pattern, "PaintType", 1, proc);
    ext.pattern_paint = paint == 2 ? 2 : 1;
    if (ext.pattern_paint == 2)
        ext.pattern_color = UncolouredColor(operands, count, &shape->saved.fill_cs, proc);
    if (pattern->type != PDF_STREAM || (proc->res.options & VW_OPEN_TEXT_ONLY)) return;

    // Pattern space in page space.
    double m[6] = {1, 0, 0, 1, 0, 0};
    Numbers(pattern, "Matrix", m, 6, proc);
    Matrix space = {m[0], m[1], m[2], m[3], m[4], m[5]};
    const Matrix base = PatternBase(shape, proc);
    ConcatenateMatrix(&space, &base);
    const double placed[6] = {space.a, space.b, space.c, space.d, space.e, space.f};
    const uint32_t now = proc->doc.f.command_count;
    // Delivered earlier on this page: the host has it. A cell delivered at
    // this command or later was delivered by a read this position was
    // restored before: it goes again.
    PdfPatternCell* cell = CellFor(key, placed, false, proc);
    if (cell && cell->delivered_at < now) {
        ext.pattern = static_cast<uint32_t>(cell - Cells(proc)) + 1;
        return;
    }
    // Not inside a path or a text label: the cell would cut into them.
    const uint8_t mode = shape->work.path_mode;
    if (mode == PDF_PATH_OPEN || mode == PDF_PATH_LABEL_OPEN) return;
    if (!cell) cell = CellFor(key, placed, true, proc);
    if (!cell) return;
    const uint32_t id = static_cast<uint32_t>(cell - Cells(proc)) + 1;
    cell->delivered_at = now;
    ext.pattern = id;
    PdfExtPatternCell record;
    memset(&record, 0, sizeof record);
    record.pattern = id;
    record.paint_type = ext.pattern_paint;
    record.tiling_type = static_cast<uint32_t>(Number(pattern, "TilingType", 1, proc));
    Numbers(pattern, "BBox", record.bbox, 4, proc);
    record.step[0] = Number(pattern, "XStep", 0, proc);
    record.step[1] = Number(pattern, "YStep", 0, proc);
    memcpy(record.matrix, placed, sizeof record.matrix);
    DeliverCell(pattern, id, record, shape, proc);
}

void SendTilingFill(const Shape* shape, PdfProc* proc) {
    const ShapeExtSaved& ext = shape->saved.ext;
    PdfExtTilingFill fill = {ext.pattern, ext.pattern_paint ? ext.pattern_paint : 1u,
                             ext.pattern_paint == 2 ? ext.pattern_color : 0u, 0};
    HostSetGraphicAttribute(proc, PDF_EXT_ATTR_TILING_FILL, sizeof fill, &fill);
}
