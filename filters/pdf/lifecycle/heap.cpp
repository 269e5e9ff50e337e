// The per-document allocator. Each block carries a small header linking it
// into the document's chain; freeing unlinks it, closing frees the chain.
//
// A block that grows gets room to spare: containers grow by small steps
// (lists by four elements), and with an allocator that moves the block on
// every realloc that would copy everything again at each step. Growing
// geometrically underneath makes a run of appends cost linear time while the
// callers still see the sizes they asked for. The document's byte count (and
// its limit) counts what the callers asked for.
#include <stdlib.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"

namespace {

struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    size_t size;  // bytes the caller asked for
    size_t room;  // bytes allocated, at least size; also keeps the payload 16-byte aligned
};
static_assert(sizeof(BlockHeader) % 16 == 0, "payload alignment");

BlockHeader* HeaderOf(void* block) {
    return static_cast<BlockHeader*>(block) - 1;
}

bool FailureDue(PdfHeap* heap) {
    if (heap->fail_after < 0) return false;
    if (heap->fail_after == 0) return true;
    --heap->fail_after;
    return false;
}

void Link(PdfHeap* heap, BlockHeader* h) {
    h->prev = nullptr;
    h->next = static_cast<BlockHeader*>(heap->head);
    if (h->next) h->next->prev = h;
    heap->head = h;
    ++heap->blocks;
    heap->bytes += h->size;
}

void Unlink(PdfHeap* heap, BlockHeader* h) {
    if (h->prev)
        h->prev->next = h->next;
    else
        heap->head = h->next;
    if (h->next) h->next->prev = h->prev;
    --heap->blocks;
    heap->bytes -= h->size;
}

bool OverLimit(const PdfHeap* heap, size_t grow) {
    return heap->limit != 0 && heap->bytes + grow > heap->limit;
}

// Room for a block growing from room to size bytes: half as much again as
// it had, at least size.
size_t GrownRoom(size_t room, size_t size) {
    size_t grown = room <= (SIZE_MAX - sizeof(BlockHeader)) / 3 * 2 ? room + room / 2 : size;
    return grown < size ? size : grown;
}

}  // namespace

void PdfHeapInit(PdfProc* proc) {
    PdfHeap* heap = &proc->res.heap;
    heap->head = nullptr;
    heap->blocks = 0;
    heap->bytes = 0;
    heap->handed_out = 0;
    heap->moves = 0;
    heap->limit = 0;
    heap->fail_after = -1;
}

void* PdfAlloc(PdfProc* proc, size_t size) {
    PdfHeap* heap = &proc->res.heap;
    if (size > SIZE_MAX - sizeof(BlockHeader) || FailureDue(heap) || OverLimit(heap, size))
        return nullptr;
    auto* h = static_cast<BlockHeader*>(malloc(sizeof(BlockHeader) + size));
    if (!h) return nullptr;
    h->size = size;
    h->room = size;
    Link(heap, h);
    heap->handed_out += size;
    return h + 1;
}

void* PdfCalloc(PdfProc* proc, size_t size) {
    void* block = PdfAlloc(proc, size);
    if (block) memset(block, 0, size);
    return block;
}

void* PdfRealloc(PdfProc* proc, void* block, size_t size) {
    if (!block) return PdfAlloc(proc, size);
    PdfHeap* heap = &proc->res.heap;
    BlockHeader* old = HeaderOf(block);
    if (size > SIZE_MAX - sizeof(BlockHeader) || FailureDue(heap) ||
        (size > old->size && OverLimit(heap, size - old->size)))
        return nullptr;
    // Growing within the room keeps the block where it is; shrinking (or a
    // call for the size it has) gives the block its exact size.
    const size_t grow = size > old->size ? size - old->size : 0;
    if (size <= old->room && (size > old->size || size == old->room)) {
        heap->bytes += grow;
        heap->handed_out += grow;
        old->size = size;
        return block;
    }
    const size_t room = size > old->room ? GrownRoom(old->room, size) : size;
    Unlink(heap, old);
    auto* h = static_cast<BlockHeader*>(realloc(old, sizeof(BlockHeader) + room));
    if (!h) {
        Link(heap, old);
        return nullptr;
    }
    h->size = size;
    h->room = room;
    Link(heap, h);
    heap->handed_out += grow;
    ++heap->moves;
    return h + 1;
}

void PdfFree(PdfProc* proc, void* block) {
    if (!block) return;
    BlockHeader* h = HeaderOf(block);
    Unlink(&proc->res.heap, h);
    free(h);
}

void PdfHeapReleaseAll(PdfProc* proc) {
    PdfHeap* heap = &proc->res.heap;
    auto* h = static_cast<BlockHeader*>(heap->head);
    while (h) {
        BlockHeader* next = h->next;
        free(h);
        h = next;
    }
    heap->head = nullptr;
    heap->blocks = 0;
    heap->bytes = 0;
}

void PdfHeapFailAfter(PdfProc* proc, int32_t n) {
    proc->res.heap.fail_after = n;
}
