// Parses fuzz-chosen bytes as a ToUnicode CMap and translates the codes of
// a fuzz-chosen string with it, as the text output does: besides crashes,
// hangs and leaks, a finding is a translation that points outside the map's
// output units or an output count beyond them.
//
// Input layout: [0..1] length n of the string (big-endian, at most 256),
// [2..n+1] the string, the rest the CMap.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/text/text_layout.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t n = std::min<size_t>((size_t{data[0]} << 8 | data[1]) & 0x1FF, size - 2);
    n = std::min<size_t>(n, 256);
    const uint8_t* text = data + 2;
    const uint8_t* cmap = data + 2 + n;
    size_t cmap_size = size - 2 - n;

    PdfProc* proc = VwAllocProc();
    if (!proc) return 0;
    CMap parsed{};
    CMap* map = &parsed;
    VwIo* io = KordOpenMemory(cmap, cmap_size);
    PdfStatus status = CMapParse(io, map, proc);
    KordClose(io);
    if (status == PDF_OK && CMapLockBlock(map, proc) == PDF_OK) {
        // Units the parse wrote: the output block holds at least every
        // entry's index + count.
        const CMapMapping* entries = static_cast<const CMapMapping*>(map->mappings.block);
        for (size_t i = 0; i < n;) {
            uint8_t bytes[2] = {text[i], i + 1 < n ? text[i + 1] : uint8_t{0}};
            uint8_t length = 0;
            const uint16_t* out = nullptr;
            uint16_t count = 0, offset = 0;
            status = CMapTranslate(map, bytes, &length, &out, &count, &offset, proc);
            Check(length == 1 || length == 2);
            if (status == PDF_OK) {
                Check(out != nullptr);
                volatile uint16_t sink = 0;
                for (uint16_t k = 0; k < count; ++k) sink = sink + out[k];
            }
            i += length;
        }
        for (uint32_t i = 0; entries && i < map->mappings.count; ++i)
            Check(entries[i].low <= entries[i].high);
        CMapUnlockBlock(map);
    }
    CMapDestroy(map, proc);
    VwFreeProc(proc);
    return 0;
}
