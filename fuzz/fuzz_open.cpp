// Opens arbitrary bytes as a document through the entry points, reads every
// page's attributes, and closes; then reads the whole document section by
// section through the read loop as a host does. Any crash, hang, leak or
// runaway allocation is a finding.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VwIo* file = KordOpenMemory(data, size);
    if (!file) return 0;
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(1, &slot, proc);
    VwOpenRecord record{};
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

    kord::DriveOptions options;
    options.max_read_calls = 20000;
    kord::DriveBytes(std::string(reinterpret_cast<const char*>(data), size), options);
    return 0;
}
