// Path runs: allocation, growth and release of the GraphicalShape records
// that hold a path's points, and the path list that owns them.
#include <string.h>

#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"

namespace {

constexpr uint32_t kInitialPoints = 8;
constexpr uint32_t kGrowPoints = 16;
// Runs stay below this many points so their byte size fits 32 bits.
constexpr uint32_t kMaxPoints = 0x10000000u;

}  // namespace

void AllocGraphicalShape(GraphicalShape** slot, PdfProc* proc) {
    *slot = nullptr;
    auto* run = static_cast<GraphicalShape*>(PdfCalloc(proc, sizeof(GraphicalShape)));
    if (!run) return;
    run->points = static_cast<PathPoint*>(PdfCalloc(proc, kInitialPoints * sizeof(PathPoint)));
    if (!run->points) {
        PdfFree(proc, run);
        return;
    }
    run->capacity = kInitialPoints;
    *slot = run;
}

PdfStatus AddPointToGraphShape(GraphicalShape* run, PathPoint point, PdfProc* proc) {
    if (run->count >= run->capacity) {
        // Small runs grow by 16 points; long ones by half their size, so a
        // path of millions of points is not copied over and over.
        uint32_t grow = run->capacity / 2 > kGrowPoints ? run->capacity / 2 : kGrowPoints;
        if (run->capacity >= kMaxPoints) return PDF_ERR_MEMORY;
        uint32_t capacity = run->capacity + grow;
        auto* block = static_cast<PathPoint*>(
            PdfRealloc(proc, run->points, static_cast<size_t>(capacity) * sizeof(PathPoint)));
        if (!block) return PDF_ERR_MEMORY;
        run->points = block;
        run->capacity = capacity;
    }
    run->points[run->count++] = point;
    run->cursor = run->points;
    return PDF_OK;
}

void DestroyGraphicalShape(GraphicalShape** slot, PdfProc* proc) {
    if (!slot || !*slot) return;
    PdfFree(proc, (*slot)->points);
    PdfFree(proc, *slot);
    *slot = nullptr;
}

void DestroyPathList(PdfProc* proc) {
    HandleArray* list = &proc->res.path_list;
    if (list->block) {
        for (uint32_t i = 0; i < list->count; ++i) {
            auto* run = reinterpret_cast<GraphicalShape*>(list->block[i]);
            DestroyGraphicalShape(&run, proc);
        }
    }
    DestroyHandleArray(list, proc);
}
