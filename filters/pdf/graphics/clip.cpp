// Clip tags: each clip path is reported under a tag number, the numbers set
// at each q level are kept with it, and Q re-selects those still in force.
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"

namespace {

// The caller passes one running count for all levels, so max limits the total: with count 6 and
// max 8, a level holding 3 tags adds only its first 2.
void Collect(const ShapeSaved* level, uint16_t* tags, uint16_t* count, uint16_t max) {
    uint16_t held = level->clip_tag_count;
    if (held > PDF_CLIP_TAGS) held = PDF_CLIP_TAGS;
    for (uint16_t i = 0; i < held && *count < max; ++i) tags[(*count)++] = level->clip_tags[i];
}

}  // namespace

// A full level drops further tags, so they never reach CollectClipTags.
void AddClipTagId(Shape* shape, uint16_t tag) {
    ShapeSaved& s = shape->saved;
    if (s.clip_tag_count < PDF_CLIP_TAGS) s.clip_tags[s.clip_tag_count++] = tag;
}

void ResetClipPath(PdfProc* proc, Shape*) {
    uint32_t mode = PDF_CLIP_REMOVE;
    HostSetGraphicAttribute(proc, PDF_ATTR_CLIP_MODE, sizeof mode, &mode);
}

// Gathers tags from form levels first, then q levels from the bottom up, without removing
// duplicates. The current level in the Shape is not read.
uint16_t CollectClipTags(const Shape*, PdfProc* proc, uint16_t tags[PDF_CLIP_COLLECT_DEEP]) {
    const bool deep = (proc->res.options & VW_OPEN_EXT_DEEP_STATE) != 0;
    const uint16_t max = deep ? uint16_t{PDF_CLIP_COLLECT_DEEP} : uint16_t{PDF_CLIP_COLLECT};
    uint16_t count = 0;
    const HandleArray* forms = &proc->res.form_stack;
    if (forms->block) {
        for (uint32_t i = 0; i < forms->count; ++i) {
            const auto* level = reinterpret_cast<const ShapeSaved*>(forms->block[i]);
            if (level) Collect(level, tags, &count, max);
        }
    }
    const PdfDocFields* doc = &proc->doc.f;
    // When the depth exceeds the levels stored, no q level is read and only the form tags are
    // returned.
    if (doc->gs_depth > StoredLevels(proc)) return count;
    for (uint16_t i = 0; i < doc->gs_depth && i < PDF_GS_STACK_SLOTS; ++i)
        Collect(&doc->gs_stack[i], tags, &count, max);
    // Levels beyond the fixed slots are added last, keeping the outer to inner order.
    if (deep && doc->gs_depth > PDF_GS_STACK_SLOTS) {
        const ShapeSaved* levels[PDF_GS_DEEP_LEVELS];
        const uint16_t n = DeepLevelsBottomUp(proc, levels, PDF_GS_DEEP_LEVELS);
        for (uint16_t i = 0; i < n; ++i) Collect(levels[i], tags, &count, max);
    }
    return count;
}

// The old clip is removed before anything is selected, so a count of 0 leaves no clip. Tags 3 and
// 5 give a remove, then select 3, then select 5.
void ReselectClipTags(Shape* shape, PdfProc* proc, const uint16_t* tags, uint16_t count) {
    ResetClipPath(proc, shape);
    if (count == 0) return;
    InitPathTransform(shape, proc);
    for (uint16_t i = 0; i < count; ++i) {
        ClipSelectRecord select = {tags[i], PDF_CLIP_APPLY};
        HostSetGraphicAttribute(proc, PDF_ATTR_CLIP_SELECT, sizeof select, &select);
    }
}
