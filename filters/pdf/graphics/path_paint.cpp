// Reporting a path to the host: the group around filled and clipped paths,
// each run's header, its points in chunks of 128 mapped for the host, and the
// tagged range and clip mode of a clip path.
#include <string.h>

#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Sends one run: header, mapped points (a Bezier run padded with copies of
// its last point by its count mod 4), end, and the closed mark.
void DescribeRun(GraphicalShape* run, const Shape* shape, PdfProc* proc) {
    uint32_t count = run->count;
    uint32_t padding = run->kind == PDF_RUN_BEZIER ? count % 4 : 0;
    // The header's count includes the padding, so it must equal the total the loop below sends.
    PathRunHeader header = {run->kind, count + padding};
    HostEmitGraphicObject(proc, PDF_OBJ_RUN, sizeof header, &header);
    // The continuation mark goes out only to a host that opened with the extended geometry option,
    // and it comes between the run's header and its points.
    if (run->continues && (proc->res.options & VW_OPEN_EXT_GEOMETRY))
        HostEmitGraphicObject(proc, PDF_EXT_OBJ_RUN_CONTINUES, 0, nullptr);
    PathPoint chunk[PDF_PATH_POINTS_PER_CHUNK];
    uint32_t total = count + padding;
    for (uint32_t sent = 0; sent < total;) {
        // A polyline run of 300 points goes out as chunks of 128, 128 and 44.
        uint32_t n = total - sent;
        if (n > PDF_PATH_POINTS_PER_CHUNK) n = PDF_PATH_POINTS_PER_CHUNK;
        for (uint32_t i = 0; i < n; ++i) {
            // Indices past the stored points repeat the last one. With a count of 0, count - 1
            // would wrap, so callers must pass only runs that hold points.
            uint32_t k = sent + i < count ? sent + i : count - 1;
            chunk[i] = MapPathPoint(shape, proc, run->points[k]);
        }
        HostEmitGraphicObject(proc, PDF_OBJ_POINTS, n * sizeof(PathPoint), chunk);
        sent += n;
    }
    run->cursor = nullptr;
    HostEmitGraphicObject(proc, PDF_OBJ_RUN_END, 0, nullptr);
    // After a curve, h marks the Bezier run closed and puts its closing line in a new polyline
    // run, so this mark precedes that line.
    if (run->closed) HostEmitGraphicObject(proc, PDF_OBJ_RUN_CLOSED, 0, nullptr);
}

}  // namespace

uint32_t GetCurrentNonStrokingColor(const Shape* shape) {
    uint16_t style = shape->saved.brush_style;
    if (style == PDF_BRUSH_TILING || style == PDF_BRUSH_GRADIENT) return 0;
    return shape->saved.fill_color;
}

void DescribePath(Shape* shape, int clip, int discard, PdfProc* proc) {
    ShapeWorking& w = shape->work;
    PdfDocFields* doc = &proc->doc.f;
    HandleArray* list = &proc->res.path_list;
    // An empty path sends nothing but is still marked ended, so the next m or re opens a new path
    // and sends its transform.
    if (list->count == 0) {
        shape->saved.new_subpath = 0;
        w.path_mode = PDF_PATH_ENDED;
        return;
    }
    // Decided once, before clip_pending is cleared, so the group's start and end always match. A
    // path that is neither filled nor clipped sends its runs bare, with no paint record.
    bool grouped = shape->saved.paint_mode == PDF_PAINT_FILL ||
                   shape->saved.paint_mode == PDF_PAINT_BOTH || w.clip_pending;
    if (grouped) {
        if (clip) {
            PenRecord pen = {0, 0, 0, 0xFFFFFF};
            HostSetGraphicAttribute(proc, PDF_ATTR_PEN, sizeof pen, &pen);
        }
        if (w.clip_pending) {
            // Raised before the range begins; the same value then names the tag at its start, in
            // the recorded clip tags and at its end.
            ++doc->clip_tag_counter;
            HostBeginTag(proc, PDF_TAG_CLIP, doc->clip_tag_counter, nullptr);
        }
        PathGroupHeader group;
        memset(&group, 0, sizeof group);
        group.size = sizeof group;
        memcpy(group.crop_box, proc->section.f.page_box, sizeof group.crop_box);
        HostEmitGraphicObject(proc, PDF_OBJ_GROUP, sizeof group, &group);
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        auto* run = reinterpret_cast<GraphicalShape*>(list->block[i]);
        if (run && run->count > 0) DescribeRun(run, shape, proc);
    }
    if (grouped) {
        HostEmitGraphicObject(proc, PDF_OBJ_GROUP_END, 0, nullptr);
        // A nonzero clip reports stroke in place of the saved paint mode, which itself stays
        // unchanged.
        uint32_t paint = clip ? uint32_t{PDF_PAINT_STROKE} : shape->saved.paint_mode;
        HostEmitGraphicObject(proc, PDF_OBJ_PAINT, sizeof paint, &paint);
    }
    // The runs can go only now that they are sent. Without discard they stay listed, and a later
    // call sends them again.
    if (discard) DestroyPathList(proc);
    if (w.clip_pending) {
        AddClipTagId(shape, doc->clip_tag_counter);
        HostEndTag(proc, PDF_TAG_CLIP, doc->clip_tag_counter);
        // Clipping is applied only after the tagged range that holds the path has been closed.
        uint32_t mode = PDF_CLIP_APPLY;
        HostSetGraphicAttribute(proc, PDF_ATTR_CLIP_MODE, sizeof mode, &mode);
        w.clip_pending = 0;
    }
    shape->saved.new_subpath = 0;
    w.path_mode = PDF_PATH_ENDED;
}
