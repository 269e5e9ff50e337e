// The q levels past the fifth, stored with the deep-state extension. The
// document data a host saves has room for five levels only, so deeper ones
// live in the resources as a stack of shared nodes: the page's top node is
// named in the document data by index and serial, each node holds the one
// below it, and a position handed out by VwGetData holds its top, so that
// VwSetData finds the levels of the restored position intact. A restored
// top the resources no longer hold (too many positions saved since, or data
// from another document block) restores nothing at those levels, as levels
// past the bound do.
#include <string.h>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"

namespace {

PdfDeepNode* Nodes(PdfProc* proc) {
    return static_cast<PdfDeepNode*>(proc->res.deep.nodes.block);
}

// The live node `ref` (1 + index) names with the serial, or null.
PdfDeepNode* NodeAt(uint32_t ref, uint32_t serial, PdfProc* proc) {
    const List& nodes = proc->res.deep.nodes;
    if (ref == 0 || ref > nodes.count || !nodes.block) return nullptr;
    PdfDeepNode* node = Nodes(proc) + (ref - 1);
    if (node->refs == 0 || node->serial != serial) return nullptr;
    return node;
}

PdfDeepNode* Live(uint32_t ref, PdfProc* proc) {
    const List& nodes = proc->res.deep.nodes;
    if (ref == 0 || ref > nodes.count || !nodes.block) return nullptr;
    PdfDeepNode* node = Nodes(proc) + (ref - 1);
    return node->refs ? node : nullptr;
}

void Acquire(uint32_t ref, PdfProc* proc) {
    if (PdfDeepNode* node = Live(ref, proc)) ++node->refs;
}

// Drops one reference; a node nobody holds goes to the free chain and lets
// go of the node below it.
void Release(uint32_t ref, PdfProc* proc) {
    PdfDeepStack* deep = &proc->res.deep;
    while (PdfDeepNode* node = Live(ref, proc)) {
        if (--node->refs != 0) return;
        const uint32_t below = node->below;
        node->below = deep->free_head;
        deep->free_head = ref;
        ref = below;
    }
}

// A node for a new level: from the free chain, or appended. 0 when memory
// runs out.
uint32_t TakeNode(PdfProc* proc) {
    PdfDeepStack* deep = &proc->res.deep;
    uint32_t ref = deep->free_head;
    if (ref != 0) {
        deep->free_head = Nodes(proc)[ref - 1].below;
    } else {
        PdfDeepNode fresh;
        memset(&fresh, 0, sizeof fresh);
        const uint32_t before = deep->nodes.count;
        if (AddElementToList(&deep->nodes, &fresh, sizeof fresh, proc) != PDF_OK ||
            deep->nodes.count != before + 1)
            return 0;
        ref = deep->nodes.count;
    }
    if (++deep->serial == 0) deep->serial = 1;
    PdfDeepNode* node = Nodes(proc) + (ref - 1);
    memset(node, 0, sizeof *node);
    node->refs = 1;
    node->serial = deep->serial;
    return ref;
}

}  // namespace

PdfStatus PushDeepLevel(const Shape* shape, uint16_t level, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    const uint32_t ref = TakeNode(proc);
    if (ref == 0) return PDF_ERR_MEMORY;
    PdfDeepNode* node = Nodes(proc) + (ref - 1);
    CopyShapeToStackElement(&node->state, shape);
    node->level = level;
    // The new node takes over the page's hold on the level below.
    node->below = NodeAt(doc->deep_top, doc->deep_serial, proc) ? doc->deep_top : 0;
    doc->deep_top = ref;
    doc->deep_serial = node->serial;
    return PDF_OK;
}

bool PopDeepLevel(Shape* shape, uint16_t level, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    PdfDeepNode* node = NodeAt(doc->deep_top, doc->deep_serial, proc);
    if (!node || node->level != level) return false;
    CopyStackedInfoToShape(shape, &node->state);
    const uint32_t top = doc->deep_top;
    const uint32_t below = node->below;
    const PdfDeepNode* next = Live(below, proc);
    Acquire(below, proc);
    doc->deep_top = next ? below : 0;
    doc->deep_serial = next ? next->serial : 0;
    Release(top, proc);
    return true;
}

void ResetDeepLevels(PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    if (NodeAt(doc->deep_top, doc->deep_serial, proc)) Release(doc->deep_top, proc);
    doc->deep_top = 0;
    doc->deep_serial = 0;
}

void HoldDeepLevels(PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    PdfDeepStack* deep = &proc->res.deep;
    if (!NodeAt(doc->deep_top, doc->deep_serial, proc)) return;
    if (deep->held_count == PDF_DEEP_HELD) {
        Release(deep->held[0], proc);
        memmove(deep->held, deep->held + 1, sizeof deep->held[0] * (PDF_DEEP_HELD - 1));
        --deep->held_count;
    }
    Acquire(doc->deep_top, proc);
    deep->held[deep->held_count++] = doc->deep_top;
}

void AdoptDeepLevels(uint32_t previous_top, uint32_t previous_serial, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    if (NodeAt(doc->deep_top, doc->deep_serial, proc)) {
        Acquire(doc->deep_top, proc);
    } else {
        doc->deep_top = 0;
        doc->deep_serial = 0;
    }
    if (NodeAt(previous_top, previous_serial, proc)) Release(previous_top, proc);
}

uint16_t DeepLevelsBottomUp(PdfProc* proc, const ShapeSaved** levels, uint16_t max) {
    const PdfDocFields* doc = &proc->doc.f;
    uint16_t count = 0;
    const PdfDeepNode* node = NodeAt(doc->deep_top, doc->deep_serial, proc);
    for (; node && count < max; node = Live(node->below, proc)) levels[count++] = &node->state;
    for (uint16_t i = 0; i < count / 2; ++i) {
        const ShapeSaved* t = levels[i];
        levels[i] = levels[count - 1 - i];
        levels[count - 1 - i] = t;
    }
    return count;
}
