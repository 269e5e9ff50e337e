// Path construction operators: m, l, c, v, y, h and re build the current path
// as runs of user-space points; the first m or re of a path sends its
// transform list.
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"

namespace {

bool TextOnly(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_TEXT_ONLY) != 0;
}

PathPoint OperandPoint(const PDFObj* operands, const Shape* shape, const PdfProc* proc) {
    return PathPoint{UserCoordinate(&operands[0], shape, proc),
                     UserCoordinate(&operands[1], shape, proc)};
}

GraphicalShape* LastRun(PdfProc* proc) {
    HandleArray* list = &proc->res.path_list;
    if (list->count == 0 || !list->block) return nullptr;
    return reinterpret_cast<GraphicalShape*>(list->block[list->count - 1]);
}

// A new run of the kind, holding the points, at the end of the path list;
// `continues` when it goes on with the subpath of the run before it. When
// memory runs out the points are dropped.
void AddRun(uint32_t kind, const PathPoint* points, int n, bool continues, PdfProc* proc) {
    GraphicalShape* run = nullptr;
    AllocGraphicalShape(&run, proc);
    if (!run) return;
    run->kind = kind;
    run->continues = continues;
    for (int i = 0; i < n; ++i) AddPointToGraphShape(run, points[i], proc);
    if (AddElementToHandleArray(&proc->res.path_list, reinterpret_cast<HandleWord>(run), proc) ==
        PDF_HANDLE_ADD_FAILED)
        DestroyGraphicalShape(&run, proc);
}

// Appends a segment of the kind whose own points (after the current point)
// are given; the last is its end point.
void AppendSegment(Shape* shape, uint32_t kind, const PathPoint* points, int n, PdfProc* proc) {
    ShapeWorking& w = shape->work;
    GraphicalShape* last = LastRun(proc);
    if (last && last->kind == kind && shape->saved.new_subpath == 0) {
        for (int i = 0; i < n; ++i) AddPointToGraphShape(last, points[i], proc);
    } else {
        PathPoint all[4] = {w.current_point};
        for (int i = 0; i < n; ++i) all[i + 1] = points[i];
        AddRun(kind, all, n + 1, last && shape->saved.new_subpath == 0, proc);
    }
    shape->saved.new_subpath = 0;
    w.current_point = points[n - 1];
}

// The first operator of a path sends its transform.
void OpenPath(Shape* shape, PdfProc* proc) {
    if (shape->work.path_mode == PDF_PATH_OPEN) return;
    InitPathTransform(shape, proc);
    shape->work.path_mode = PDF_PATH_OPEN;
    shape->work.state_flags |= PDF_STATE_TRANSFORM_SENT;
}

}  // namespace

PdfStatus cmdm(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    PathPoint p = OperandPoint(operands, shape, proc);
    shape->work.current_point = p;
    shape->work.subpath_start = p;
    shape->saved.text_origin[0] = OperandCoordinate(&operands[0]);
    shape->saved.text_origin[1] = OperandCoordinate(&operands[1]);
    shape->saved.new_subpath = 1;
    OpenPath(shape, proc);
    return PDF_OK;
}

PdfStatus cmdl(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    PathPoint p = OperandPoint(operands, shape, proc);
    const PathPoint& cur = shape->work.current_point;
    if (p.x == cur.x && p.y == cur.y) return PDF_OK;
    AppendSegment(shape, PDF_RUN_POLYLINE, &p, 1, proc);
    return PDF_OK;
}

PdfStatus cmdc(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    PathPoint p[3] = {OperandPoint(&operands[0], shape, proc),
                      OperandPoint(&operands[2], shape, proc),
                      OperandPoint(&operands[4], shape, proc)};
    AppendSegment(shape, PDF_RUN_BEZIER, p, 3, proc);
    return PDF_OK;
}

PdfStatus cmdv(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    PathPoint p[3] = {shape->work.current_point, OperandPoint(&operands[0], shape, proc),
                      OperandPoint(&operands[2], shape, proc)};
    AppendSegment(shape, PDF_RUN_BEZIER, p, 3, proc);
    return PDF_OK;
}

PdfStatus cmdy(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    PathPoint end = OperandPoint(&operands[2], shape, proc);
    PathPoint p[3] = {OperandPoint(&operands[0], shape, proc), end, end};
    AppendSegment(shape, PDF_RUN_BEZIER, p, 3, proc);
    return PDF_OK;
}

PdfStatus cmdh(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    GraphicalShape* last = LastRun(proc);
    if (!last) return PDF_OK;
    ShapeWorking& w = shape->work;
    last->closed = 1;
    if (last->kind == PDF_RUN_POLYLINE && shape->saved.new_subpath == 0) {
        AddPointToGraphShape(last, w.subpath_start, proc);
    } else {
        PathPoint p[2] = {w.current_point, w.subpath_start};
        AddRun(PDF_RUN_POLYLINE, p, 2, shape->saved.new_subpath == 0, proc);
    }
    w.current_point = w.subpath_start;
    return PDF_OK;
}

void AddRectanglePath(PathPoint corner, PathPoint opposite, Shape* shape, PdfProc* proc) {
    shape->work.current_point = corner;
    shape->work.subpath_start = corner;
    shape->saved.new_subpath = 1;
    OpenPath(shape, proc);
    const int32_t x = corner.x, y = corner.y, x2 = opposite.x, y2 = opposite.y;
    PathPoint corners[5] = {{x, y}, {x2, y}, {x2, y2}, {x, y2}, {x, y}};
    AddRun(PDF_RUN_POLYLINE, corners, 5, false, proc);
    shape->saved.new_subpath = 0;
}

PdfStatus cmdre(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    if (TextOnly(proc)) return PDF_OK;
    int32_t x = UserCoordinate(&operands[0], shape, proc);
    int32_t y = UserCoordinate(&operands[1], shape, proc);
    int32_t w = UserCoordinate(&operands[2], shape, proc);
    int32_t h = UserCoordinate(&operands[3], shape, proc);
    // A thin real rectangle keeps one unit of extent.
    if (operands[2].type != PDF_INTEGER && w == 0) w = 1;
    if (operands[3].type != PDF_INTEGER && h == 0) h = 1;
    // Corners in 64 bits, saturated, so huge operands do not wrap.
    const PathPoint opposite = {SaturateInt32(int64_t{x} + w), SaturateInt32(int64_t{y} + h)};
    AddRectanglePath(PathPoint{x, y}, opposite, shape, proc);
    return PDF_OK;
}
