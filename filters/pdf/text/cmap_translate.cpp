// Translating character codes with a ToUnicode CMap: the code's
// length from the code space, then its output units from the sorted
// mappings.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text_layout.h"

namespace {

// What a lookup points at when the map has no output block to point into.
constexpr uint16_t kNoOutput[1] = {0};

}  // namespace

// The first byte is the high one: 0x12 and 0x34 give 0x12 * 256 + 0x34 = 0x1234.
uint16_t MakeUnicodeWord(uint8_t first, uint8_t second) {
    return static_cast<uint16_t>(first * 256 + second);
}

// Returns 1 when the code at bytes lies in the code space and 0 when it does not. Without tokens
// the length is written on a refusal too: it is 1 when no range takes the first byte, and bytes[1]
// is read only after a range has matched.
int CMapCheckCodeSpace(CMap* map, const uint8_t* bytes, uint8_t* code_length, PdfProc*) {
    if (map->tokens) {
        uint32_t code = 0;
        return CMapTokenCodeSpace(map, bytes, code_length, &code);
    }
    *code_length = 1;
    auto* ranges = static_cast<const CMapCodeSpaceRange*>(map->code_space.block);
    const CMapCodeSpaceRange* range = nullptr;
    for (uint32_t i = 0; ranges && i < map->code_space.count; ++i) {
        // The first byte alone picks the range and the first match wins, so the order of
        // overlapping ranges matters.
        if (ranges[i].low[0] <= bytes[0] && bytes[0] <= ranges[i].high[0]) {
            range = &ranges[i];
            break;
        }
    }
    if (!range) return 0;
    auto two_bytes = [&]() {
        *code_length = 2;
        // The second byte is limited only in the range's last row: with high = 9F FC, 9F FD is
        // refused while 9E FD is accepted.
        return bytes[0] == range->high[0] && bytes[1] > range->high[1] ? 0 : 1;
    };
    switch (map->code_length_mode) {
        case 0:
            if (range->byte_count == 1) return 1;
            return two_bytes();
        case 1:
            return 1;
        case 2:
            return two_bytes();
        default:
            return 0;
    }
}

PdfStatus CMapSearchOutCode(CMap* map, uint16_t code, const uint16_t** output, uint16_t* count,
                            uint16_t* offset, PdfProc*) {
    if (map->tokens) return CMapTokenSearch(map, code, output, count, offset);
    const uint16_t* data = map->output_data ? map->output_data : kNoOutput;
    auto* entries = static_cast<const CMapMapping*>(map->mappings.block);
    // Both bounds are exclusive. The search needs entries sorted by code without overlap: those up
    // to lo end below code, those from hi on start above it. Without entries hi is 0 and the loop
    // is skipped.
    int64_t lo = -1, hi = entries ? map->mappings.count : 0;
    while (hi - lo > 1) {
        int64_t mid = (lo + hi) / 2;
        if (code <= entries[mid].high) {
            // The offset counts from the start of the range: code 0x41 in an entry from 0x20 to
            // 0x7E gives 0x21.
            if (code >= entries[mid].low) {
                // Entries without units point nowhere; the count says so.
                *output = map->output_data ? data + entries[mid].output_index : kNoOutput;
                *count = entries[mid].output_count;
                *offset = static_cast<uint16_t>(code - entries[mid].low);
                return PDF_OK;
            }
            hi = mid;
        } else {
            lo = mid;
        }
    }
    *output = data;
    *count = 1;
    *offset = 0;
    return PDF_ERR_NOT_MAPPED;
}

PdfStatus CMapTranslate(CMap* map, const uint8_t* bytes, uint8_t* code_length,
                        const uint16_t** output, uint16_t* count, uint16_t* offset, PdfProc* proc) {
    if (map->tokens) {
        // Token maps carry the code in 32 bits, so they bypass the 16-bit CMapSearchOutCode.
        uint32_t code = 0;
        if (!CMapTokenCodeSpace(map, bytes, code_length, &code)) return PDF_ERR_OUTSIDE_CODE_SPACE;
        return CMapTokenSearch(map, code, output, count, offset);
    }
    if (!CMapCheckCodeSpace(map, bytes, code_length, proc)) return PDF_ERR_OUTSIDE_CODE_SPACE;
    uint16_t code = 0;
    if (*code_length == 1) code = bytes[0];
    if (*code_length == 2) code = MakeUnicodeWord(bytes[0], bytes[1]);
    return CMapSearchOutCode(map, code, output, count, offset, proc);
}

// The lock is a flag, not a count: a second call changes nothing and one CMapUnlockBlock undoes
// it. Until it is taken, output_data is null and CMapSearchOutCode has no real units to point at.
PdfStatus CMapLockBlock(CMap* map, PdfProc*) {
    if (!map->output_block) return PDF_ERR_STRUCTURE;
    if (!map->lock) {
        map->output_data = map->output_block;
        map->lock = 1;
    }
    return PDF_OK;
}

PdfStatus CMapUnlockBlock(CMap* map) {
    if (!map->output_block) return PDF_ERR_STRUCTURE;
    if (map->lock) {
        map->output_data = nullptr;
        map->lock = 0;
    }
    return PDF_OK;
}

PdfStatus CMapDestroy(CMap* map, PdfProc* proc) {
    DestroyList(&map->code_space, proc);
    DestroyList(&map->mappings, proc);
    DestroyList(&map->token_space, proc);
    DestroyList(&map->token_mappings, proc);
    map->tokens = 0;
    // This has to come before output_block is cleared, as it does nothing without a block. Its
    // status is ignored because a map that never had one is fine here.
    CMapUnlockBlock(map);
    if (map->output_block) PdfFree(proc, map->output_block);
    map->output_block = nullptr;
    map->output_data = nullptr;
    map->lock = 0;
    map->output_capacity = 0;
    return PDF_OK;
}
