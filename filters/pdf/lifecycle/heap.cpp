// The per-document allocator. Each block carries a small header linking it
// into the document's chain; freeing unlinks it, closing frees the chain.
#include <stdlib.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"

namespace {

struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    size_t size;
    size_t pad;  // keeps the payload 16-byte aligned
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

}  // namespace

void PdfHeapInit(PdfProc* proc) {
    PdfHeap* heap = &proc->res.heap;
    heap->head = nullptr;
    heap->blocks = 0;
    heap->bytes = 0;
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
    Link(heap, h);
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
    Unlink(heap, old);
    auto* h = static_cast<BlockHeader*>(realloc(old, sizeof(BlockHeader) + size));
    if (!h) {
        Link(heap, old);
        return nullptr;
    }
    h->size = size;
    Link(heap, h);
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
