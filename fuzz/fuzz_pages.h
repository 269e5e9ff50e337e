// Shared by the fuzz targets: opens bytes as a document through the entry
// points with the given option word, reads every page's attributes and opens
// its first content stream, and closes; a block left in the document's heap
// is a finding.
#ifndef FUZZ_FUZZ_PAGES_H
#define FUZZ_FUZZ_PAGES_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"

inline void FuzzOpenAndReadPages(const void* data, size_t size, uint32_t options) {
    VwIo* file = KordOpenMemory(data, size);
    if (!file) return;
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(1, &slot, proc);
    // The longer record: options may hold bits whose fields live there.
    VwOpenRecordExt record{};
    record.base.word0 = options;
    record.size = sizeof record;
    try {
        if (VwStreamOpen(file, VW_TYPE_PDF, 0, &record, proc) == 0) {
            const uint32_t pages = proc->res.page_count;
            for (uint32_t p = 0; p < pages && p < 0x10000; ++p) {
                proc->doc.f.section = static_cast<uint16_t>(p);
                if (GetPageInfo(static_cast<uint16_t>(p), proc) == 0 &&
                    proc->section.f.stream_count > 0)
                    OpenPageStreamN(static_cast<uint16_t>(p), 0, proc);
            }
        }
    } catch (const kord::BailOut&) {
        // A refused decoder abandons the call; the document is still closed.
    }
    VwStreamClose(file, proc);
    if (proc->res.heap.blocks != 0) __builtin_trap();
    VwFreeProc(proc);
    KordClose(file);
}

#endif
