// Parses fuzz-chosen bytes as a ToUnicode CMap and translates the codes of
// a fuzz-chosen string with it, as the text output does: besides crashes,
// hangs and leaks, a finding is a translation that points outside the map's
// output units or an output count beyond them, and for the token reader a
// mapping list that is not sorted and disjoint.
//
// Input layout: [0..1] length n of the string (big-endian, low 9 bits, at
// most 256; bit 15 set: the map is read as tokens), [2..n+1] the string,
// the rest the CMap.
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
    if (data[0] & 0x80) proc->res.options |= VW_OPEN_EXT_CMAP_TOKENS;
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
            uint8_t bytes[4] = {};
            for (size_t k = 0; k < 4 && i + k < n; ++k) bytes[k] = text[i + k];
            uint8_t length = 0;
            const uint16_t* out = nullptr;
            uint16_t count = 0, offset = 0;
            status = CMapTranslate(map, bytes, &length, &out, &count, &offset, proc);
            Check(length >= 1 && length <= (map->tokens ? 4 : 2));
            if (status == PDF_OK) {
                Check(out != nullptr);
                volatile uint16_t sink = 0;
                for (uint16_t k = 0; k < count; ++k) sink = sink + out[k];
            }
            i += length;
        }
        for (uint32_t i = 0; entries && i < map->mappings.count; ++i)
            Check(entries[i].low <= entries[i].high);
        const auto* tokens = static_cast<const CMapTokenMapping*>(map->token_mappings.block);
        for (uint32_t i = 0; tokens && i < map->token_mappings.count; ++i) {
            Check(tokens[i].low <= tokens[i].high && tokens[i].origin <= tokens[i].low);
            Check(i == 0 || tokens[i].low > tokens[i - 1].high);
            Check(tokens[i].output_index + uint64_t{tokens[i].output_count} <=
                  map->output_capacity);
        }
        CMapUnlockBlock(map);
    }
    CMapDestroy(map, proc);
    VwFreeProc(proc);
    return 0;
}
