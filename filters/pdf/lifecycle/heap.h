// The per-document allocator.
#ifndef FILTERS_PDF_LIFECYCLE_HEAP_H
#define FILTERS_PDF_LIFECYCLE_HEAP_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/vw_host.h"

// ---- Per-document memory (heap.cpp) ----------------------------------------
// Every block the filter allocates for a document is chained in proc->res.heap,
// so a call abandoned by UTBailOut leaks nothing: PdfHeapReleaseAll frees what
// is left at close. Null on failure (or when an injected failure is due).
void* PdfAlloc(PdfProc* proc, size_t size);
void* PdfCalloc(PdfProc* proc, size_t size);
void* PdfRealloc(PdfProc* proc, void* block, size_t size);
void PdfFree(PdfProc* proc, void* block);
void PdfHeapInit(PdfProc* proc);
void PdfHeapReleaseAll(PdfProc* proc);
// Test hook: the next n allocations succeed, the one after fails and so do all
// later ones (n < 0: none fail).
void PdfHeapFailAfter(PdfProc* proc, int32_t n);

#endif  // FILTERS_PDF_LIFECYCLE_HEAP_H
