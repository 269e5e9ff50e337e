// Reading a ToUnicode CMap: code-space ranges and bfchar and bfrange
// mappings, one entry per line, into a CMap record. Lines of
// any other kind are skipped.
#include <ctype.h>
#include <string.h>
#include <algorithm>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text_layout.h"

namespace {

// Both the first size of the line buffer and the amount CMapReadLine adds each time it fills up.
constexpr uint32_t kLineStep = 32;

bool IsWhite(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipSpaces(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// A block's end keyword: a count that promised more lines than the block has
// ends the block here.
bool AtBlockEnd(const char* p) {
    return strncmp(p, "end", 3) == 0;
}

// Saturates instead of wrapping: text without a leading digit gives 0, and "99999999999
// beginbfchar" gives 4294967295, so the block then ends by its content and not by its count.
uint32_t LeadingNumber(const char* p) {
    uint64_t n = 0;
    // The cast matters because isdigit is undefined for negative char values.
    while (isdigit(static_cast<uint8_t>(*p))) {
        n = n * 10 + static_cast<uint64_t>(*p++ - '0');
        // Clamping after each digit keeps n * 10 + 9 well inside 64 bits, however many digits
        // follow.
        if (n > UINT32_MAX) n = UINT32_MAX;
    }
    return static_cast<uint32_t>(n);
}

// One hex pair at p; false when the line ends inside it.
bool ReadPair(const char*& p, uint8_t* out) {
    // p[0] is tested first so that p[1] is not read when p already stands on the terminator.
    if (p[0] == 0 || CMapNullCharPresent(p[0], p[1])) return false;
    *out = CMapGetByteFromHex(p[0], p[1]);
    p += 2;
    return true;
}

// A source code after its "<": one or two bytes, then ">".
bool ReadSourceCode(const char*& p, uint16_t* code, uint8_t* bytes) {
    uint8_t b;
    if (!ReadPair(p, &b)) return false;
    *code = b;
    *bytes = 1;
    if (*p != '>') {
        if (!ReadPair(p, &b)) return false;
        *code = static_cast<uint16_t>(*code * 256 + b);
        *bytes = 2;
    }
    // A third byte is refused here, so "<41>" gives code 0x41 with 1 byte, "<0041>" gives the same
    // code with 2 bytes, and "<004100>" fails. The byte count is what tells the first two apart.
    if (*p != '>') return false;
    ++p;
    return true;
}

PdfStatus AddMapping(CMap* map, const CMapMapping& entry, PdfProc* proc) {
    return AddElementToList(&map->mappings, &entry, sizeof entry, proc);
}

PdfStatus StoreUnit(CMapOutputWork* work, uint16_t unit, PdfProc* proc) {
    // Reserving can move the block, so work->data may be used only after this call.
    PdfStatus status = CMapReserveUnits(work, 1, proc);
    if (status != PDF_OK) return status;
    work->data[work->used++] = unit;
    return PDF_OK;
}

// Reads the line after the current one; a block whose count promised no
// line still moves the reader on.
PdfStatus NextLine(VwIo* file, CMapLine* line, PdfProc* proc) {
    return CMapReadLine(file, line, proc);
}

}  // namespace

// Makes sure that `units` more units fit after work->used, without advancing it; the caller writes
// them and moves used on. Pointers into work->data taken before the call may be stale after it,
// which is why mappings refer to their output by index.
PdfStatus CMapReserveUnits(CMapOutputWork* work, uint32_t units, PdfProc* proc) {
    if (!work->block) return PDF_ERR_MEMORY;
    if (work->capacity - work->used >= units) return PDF_OK;
    // The block at least doubles: with single units stored, the capacity goes 1, 2, 4, 8. A
    // request larger than the capacity is added whole, so 300 units on a capacity of 4 give 304
    // and one call is enough.
    uint32_t add = std::max(units, work->capacity);
    return CMapMemoryBlockRealloc(work, add, proc);
}

uint8_t CMapGetByteFromHex(char high, char low) {
    auto value = [](char c) -> uint32_t {
        if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
        return static_cast<uint8_t>(c);
    };
    return static_cast<uint8_t>(value(high) * 16 + value(low));
}

int CMapNullCharPresent(char high, char low) {
    return high == 0 || low == 0 ? 1 : 0;
}

uint16_t MapPrivateThaiToUnicode(uint16_t code) {
    // The check above keeps the table index between 0 and 26.
    if (code >= 0xF700 && code <= 0xF71A) return PdfMapArray[code - 0xF700];
    return code;
}

// Grows the block by `units`, not to `units`. On success both block and data point at the new
// memory.
PdfStatus CMapMemoryBlockRealloc(CMapOutputWork* work, uint32_t units, PdfProc* proc) {
    // The sum is taken in 64 bits so that a capacity beyond 32 bits is seen as a failure and not
    // wrapped to a small allocation.
    uint64_t capacity = static_cast<uint64_t>(work->capacity) + units;
    void* grown = capacity > UINT32_MAX
                      ? nullptr
                      : PdfRealloc(proc, work->block, static_cast<size_t>(capacity) * 2);
    // Both kinds of failure drop the units stored so far. The null block makes each later
    // CMapReserveUnits call return the memory error instead of writing through a dead pointer.
    if (!grown) {
        PdfFree(proc, work->block);
        work->block = nullptr;
        work->data = nullptr;
        return PDF_ERR_MEMORY;
    }
    work->block = static_cast<uint16_t*>(grown);
    work->data = work->block;
    work->capacity = static_cast<uint32_t>(capacity);
    return PDF_OK;
}

// Delivers the next line that has something other than white space in it, zero-terminated and
// starting at its first non-white character. The buffer belongs to the caller and is reused, so a
// pointer into the previous line is invalid after the call.
PdfStatus CMapReadLine(VwIo* file, CMapLine* line, PdfProc* proc) {
    line->data = line->block;
    if (line->block) line->block[0] = 0;
    uint8_t b = 0;
    // Puts the next byte of the stream into b; false means end of data or a failed read, which are
    // not told apart.
    auto next = [&]() {
        if (!line->ahead) {
            uint32_t got = 0;
            return file->read(file, &b, 1, &got) == 0 && got == 1;
        }
        if (line->ahead_used == line->ahead_count) {
            if (line->ahead_end) return false;
            uint32_t got = 0;
            int32_t status = file->read(file, line->ahead, PDF_CMAP_READ_AHEAD, &got);
            // A count larger than the buffer cannot be true, so none of those bytes are used.
            if (got > PDF_CMAP_READ_AHEAD) got = 0;
            // A failed or short read is the last one. The bytes it did deliver are still handed
            // out before the end is reported.
            if (status != 0 || got < PDF_CMAP_READ_AHEAD) line->ahead_end = 1;
            line->ahead_used = 0;
            line->ahead_count = got;
            if (got == 0) return false;
        }
        b = line->ahead[line->ahead_used++];
        return true;
    };
    // Blank lines vanish here, and so does the "\n" of a "\r\n" pair, since the line before it
    // already ended at the "\r".
    do {
        if (!next()) return PDF_ERR_END_OF_DATA;
    } while (IsWhite(b));
    uint32_t used = 0;
    while (b != '\n' && b != '\r') {
        // One byte is kept back for the terminator. Growth stops once the capacity reaches
        // PDF_CMAP_MAX_LINE.
        if (line->capacity - used <= 1 && line->capacity < PDF_CMAP_MAX_LINE) {
            // When this fails, line->block keeps its old value and CMapParse still frees it.
            void* grown = PdfRealloc(proc, line->block, line->capacity + kLineStep);
            if (!grown) return PDF_ERR_MEMORY;
            line->block = static_cast<char*>(grown);
            line->data = line->block;
            line->capacity += kLineStep;
        }
        // Past the largest size, characters are dropped but still consumed, so the next call
        // starts on a new line and not in the middle of this one.
        if (line->capacity - used > 1) line->block[used++] = static_cast<char>(b);
        // Text that ends without a line break is not delivered: the buffer is emptied and the
        // caller gets the end of data.
        if (!next()) {
            line->block[0] = 0;
            return PDF_ERR_END_OF_DATA;
        }
    }
    line->block[used] = 0;
    // Only complete lines are counted. CMapParse compares this number to see whether a block
    // parser has moved the reader on.
    ++line->lines;
    return PDF_OK;
}

// Takes one range per line, the first of which may also follow the keyword on its own line.
// "<0000> <FFFF>" becomes low {0, 0}, high {0xFF, 0xFF} and a byte count of 2. A malformed range
// returns PDF_ERR_NOT_MAPPED, on which CMapParse empties the whole map.
PdfStatus CMapParseCodeSpaceRanges(VwIo* file, CMapLine* line, CMap* map, PdfProc* proc) {
    uint32_t n = LeadingNumber(line->data);
    // CMapParse calls this only after finding the keyword in the line, so strstr cannot return
    // null.
    const char* p = strstr(line->data, "begincodespacerange") + strlen("begincodespacerange");
    while (IsWhite(static_cast<uint8_t>(*p))) ++p;
    if (*p == 0) {
        PdfStatus status = NextLine(file, line, proc);
        if (status != PDF_OK) return status;
        p = line->data;
    }
    if (AtBlockEnd(p)) return PDF_OK;
    if (*p != '<') return PDF_ERR_NOT_MAPPED;
    for (uint32_t i = 0; i < n; ++i) {
        if (AtBlockEnd(p)) return PDF_OK;
        if (*p++ != '<') return PDF_ERR_NOT_MAPPED;
        CMapCodeSpaceRange range;
        memset(&range, 0, sizeof range);
        uint8_t pairs = 0;
        while (pairs < 2 && *p != '>')
            if (!ReadPair(p, &range.low[pairs++])) return PDF_ERR_NOT_MAPPED;
        // The length of a range is that of its low code; the bytes of a code are limited to two by
        // the loops around this.
        range.byte_count = pairs;
        if (*p++ != '>') return PDF_ERR_NOT_MAPPED;
        p = SkipSpaces(p);
        if (*p++ != '<') return PDF_ERR_NOT_MAPPED;
        pairs = 0;
        while (pairs < 2 && *p != '>')
            if (!ReadPair(p, &range.high[pairs++])) return PDF_ERR_NOT_MAPPED;
        if (*p != '>') return PDF_ERR_NOT_MAPPED;
        PdfStatus status = AddElementToList(&map->code_space, &range, sizeof range, proc);
        if (status != PDF_OK) return status;
        // After the last range this leaves the line behind the block as the current one, for
        // CMapParse to look at. If the data ends here, the range just added is kept, as CMapParse
        // takes end of data for a normal finish.
        status = NextLine(file, line, proc);
        if (status != PDF_OK) return status;
        p = line->data;
    }
    return PDF_OK;
}

// Unlike the code-space and bfrange parsers, a malformed entry only ends this block with PDF_OK:
// the mappings already added stay and CMapParse goes on from the current line.
PdfStatus CMapParseBeginBFChar(VwIo* file, CMapLine* line, CMapOutputWork* work, CMap* map,
                               PdfProc* proc) {
    uint32_t n = LeadingNumber(line->data);
    // This pointer stays good through the loop because only map->mappings grows in it, not
    // map->code_space.
    auto* ranges = static_cast<CMapCodeSpaceRange*>(map->code_space.block);
    bool one_byte = false;
    for (uint32_t i = 0; i < map->code_space.count; ++i)
        if (ranges[i].byte_count == 1) one_byte = true;

    PdfStatus status = NextLine(file, line, proc);
    for (uint32_t i = 0; i < n && status == PDF_OK; ++i) {
        const char* p = line->data;
        if (*p++ != '<') return PDF_OK;
        CMapMapping entry;
        memset(&entry, 0, sizeof entry);
        uint8_t bytes = 0;
        if (!ReadSourceCode(p, &entry.low, &bytes)) return PDF_OK;
        // Source codes of one byte overrule a code space declared with longer codes. With the
        // range <0000> <FFFF> and the entry "<41> <0041>", 0x41 lies between the first bytes 0x00
        // and 0xFF, so the range becomes a one-byte range. This happens only while no range is
        // known to be one byte long.
        if (bytes == 1 && !one_byte) {
            for (uint32_t r = 0; r < map->code_space.count; ++r) {
                if (ranges[r].low[0] <= entry.low && entry.low <= ranges[r].high[0]) {
                    ranges[r].byte_count = 1;
                    one_byte = true;
                }
            }
        }
        // Must be set before CMapReadHexOutCode, which works out the length of the range from high
        // - low.
        entry.high = entry.low;
        p = SkipSpaces(p);
        if (*p++ != '<') return PDF_OK;
        status = CMapReadHexOutCode(map, &entry, work, p, proc);
        if (status == PDF_ERR_NOT_MAPPED) return PDF_OK;
        if (status != PDF_OK) return status;
        status = AddMapping(map, entry, proc);
        if (status != PDF_OK) return status;
        status = NextLine(file, line, proc);
    }
    // End of data counts as the block's end; memory failures end the parse.
    return status == PDF_ERR_END_OF_DATA ? PDF_OK : status;
}

// Reads one range per line, with either a single destination for the low code or an array of
// destinations. An entry that cannot be read returns PDF_ERR_NOT_MAPPED, and CMapParse then
// discards the whole map, not just this block.
PdfStatus CMapParseBeginBFRange(VwIo* file, CMapLine* line, CMapOutputWork* work, CMap* map,
                                PdfProc* proc) {
    uint32_t n = LeadingNumber(line->data);
    PdfStatus status = NextLine(file, line, proc);
    if (status != PDF_OK || n == 0) return status;
    for (uint32_t i = 0; i < n; ++i) {
        const char* p = line->data;
        if (AtBlockEnd(p)) return PDF_OK;
        if (*p++ != '<') return PDF_ERR_NOT_MAPPED;
        CMapMapping entry;
        memset(&entry, 0, sizeof entry);
        uint8_t bytes = 0;
        if (!ReadSourceCode(p, &entry.low, &bytes)) return PDF_ERR_NOT_MAPPED;
        p = SkipSpaces(p);
        if (*p++ != '<') return PDF_ERR_NOT_MAPPED;
        if (!ReadSourceCode(p, &entry.high, &bytes)) return PDF_ERR_NOT_MAPPED;

        if (entry.high >= entry.low) {
            if (entry.high - entry.low > PDF_CMAP_MAX_RANGE) {
                // Kept without output units: its codes translate to nothing.
                return AddMapping(map, entry, proc);
            }
            p = SkipSpaces(p);
            if (*p == '<') {
                status = CMapReadHexOutCode(map, &entry, work, p + 1, proc);
                if (status != PDF_OK) return status;
                status = AddMapping(map, entry, proc);
                if (status != PDF_OK) return status;
            } else if (*p == '[') {
                // One destination string per code from the low one up; an
                // array shorter than the range maps only its first codes,
                // extra strings are ignored.
                ++p;
                // The counter is wider than the codes: with a high code of 0xFFFF, a 16-bit one
                // would wrap to 0 and the loop would not end.
                for (uint32_t code = entry.low; code <= entry.high; ++code) {
                    p = SkipSpaces(p);
                    if (*p != '<') break;
                    CMapMapping single;
                    memset(&single, 0, sizeof single);
                    single.low = single.high = static_cast<uint16_t>(code);
                    status = CMapReadHexOutCode(map, &single, work, p + 1, proc);
                    if (status != PDF_OK) return status;
                    status = AddMapping(map, single, proc);
                    if (status != PDF_OK) return status;
                    // CMapReadHexOutCode gets the text by value and does not move p, so the string
                    // just read is stepped over here, up to and past its ">".
                    ++p;
                    while (*p && *p != '>') ++p;
                    if (*p == '>') ++p;
                }
            } else {
                return PDF_ERR_NOT_MAPPED;
            }
        }
        // A range running backwards maps nothing and is dropped.
        status = NextLine(file, line, proc);
        if (status != PDF_OK) return status;
    }
    return PDF_OK;
}

// Stores the destination that starts at `text`, just after its "<", and fills in the entry's
// output index and count; entry->low and high must be set already. The caller adds the entry to
// the map. When a range has to be split, this adds all codes but the last itself and turns *entry
// into the last one.
PdfStatus CMapReadHexOutCode(CMap* map, CMapMapping* entry, CMapOutputWork* work, const char* text,
                             PdfProc* proc) {
    uint32_t n = 0;
    while (text[n] && text[n] != '>') ++n;
    const char* p = text;
    uint8_t hi = 0, lo = 0;
    PdfStatus status;

    if (n > 4) {
        // Four digits make one unit and left-over digits are dropped: 8 digits give 2 units, 6
        // give 1. The cap is the largest count the 8-bit cast below can hold.
        uint32_t k = std::min<uint32_t>(n / 4, UINT8_MAX);
        status = CMapReserveUnits(work, k, proc);
        if (status != PDF_OK) return status;
        // An index and not a pointer, since later growth may move the block.
        entry->output_index = work->used;
        entry->output_count = static_cast<uint8_t>(k);
        for (uint32_t j = 0; j < k; ++j) {
            if (!ReadPair(p, &hi) || !ReadPair(p, &lo)) return PDF_ERR_NOT_MAPPED;
            work->data[work->used + j] = MakeUnicodeWord(hi, lo);
        }
        // Advanced only after every unit was read, so a string that fails halfway takes no room in
        // the output.
        work->used += k;
        return PDF_OK;
    }

    if (n >= 3) {
        if (!ReadPair(p, &hi) || !ReadPair(p, &lo)) return PDF_ERR_NOT_MAPPED;
        uint32_t u = MakeUnicodeWord(hi, lo);
        if (u >= 0xF701 && u <= 0xF71A && u != 0xF705 && u != 0xF70F) u = PdfMapArray[u - 0xF700];
        uint32_t span = static_cast<uint32_t>(entry->high - entry->low);
        entry->output_count = 1;
        // No code of the range lands on 0xF700 to 0xF71A, so the unit of the low code is enough
        // for all of it. Codes 0x20 to 0x7E with destination 0x0020 have a span of 94 and end at
        // 0x7E, which stores the single unit 0x0020.
        if (u + span < 0xF700 || u > 0xF71A) {
            entry->output_index = work->used;
            return StoreUnit(work, static_cast<uint16_t>(u), proc);
        }
        if (span == 0) {
            entry->output_index = work->used;
            return StoreUnit(work, MapPrivateThaiToUnicode(static_cast<uint16_t>(u)), proc);
        }
        // The presentation forms do not run in Unicode order: each code of
        // the range gets an entry of its own.
        status = CMapReserveUnits(work, span + 1, proc);
        // Room for the whole range is reserved at once, so the loop below can write its units
        // without a check for each.
        if (status != PDF_OK) return status;
        uint16_t low = entry->low;
        for (uint32_t k = 0; k <= span; ++k) {
            CMapMapping single;
            memset(&single, 0, sizeof single);
            single.low = single.high = static_cast<uint16_t>(low + k);
            single.output_count = 1;
            single.output_index = work->used;
            // Values outside the private block pass through unchanged, so a range may start before
            // it: from 0xF6FE with a span of 4, the first two units stay 0xF6FE and 0xF6FF and the
            // other three come from the table.
            work->data[work->used++] = MapPrivateThaiToUnicode(static_cast<uint16_t>(u + k));
            // For codes 0x10 to 0x12, the entries for 0x10 and 0x11 are added here and the one for
            // 0x12 goes back to the caller. Adding it here as well would put it in the map twice.
            if (k == span) {
                *entry = single;
            } else {
                status = AddMapping(map, single, proc);
                if (status != PDF_OK) return status;
            }
        }
        return PDF_OK;
    }

    // One or two digits are a single byte that becomes a whole unit, so "<41>" gives 0x0041.
    if (!ReadPair(p, &lo)) return PDF_ERR_NOT_MAPPED;
    entry->output_count = 1;
    entry->output_index = work->used;
    return StoreUnit(work, lo, proc);
}

// Sets the mode to the common byte count of the ranges, or to 0 when they differ, as with one
// range of 1 byte and another of 2. Without ranges the mode is left as it was.
void CMapSetIncodeLength(CMap* map, PdfProc*) {
    auto* ranges = static_cast<const CMapCodeSpaceRange*>(map->code_space.block);
    uint32_t count = map->code_space.count;
    if (count == 0 || !ranges) return;
    uint8_t first = ranges[0].byte_count;
    for (uint32_t i = 1; i < count; ++i) {
        if (ranges[i].byte_count != first) {
            map->code_length_mode = 0;
            return;
        }
    }
    map->code_length_mode = first;
}

// Sorts by low code; `right` is the index of the last entry, not one past it.
void CMapQSort(CMapMapping* entries, uint32_t left, uint32_t right) {
    // CMaps usually come sorted already, which a first-element pivot would
    // turn into quadratic time and a recursion as deep as the map.
    if (!entries || right <= left) return;
    // std::sort is not stable, so entries with equal low codes end up in no particular order.
    std::sort(entries + left, entries + right + 1,
              [](const CMapMapping& a, const CMapMapping& b) { return a.low < b.low; });
}

PdfStatus CMapParse(VwIo* file, CMap* map, PdfProc* proc) {
    // The token reader fills token_space and token_mappings instead of the lists used below.
    if (proc->res.options & VW_OPEN_EXT_CMAP_TOKENS) return CMapParseTokens(file, map, proc);
    CMapLine line;
    memset(&line, 0, sizeof line);
    line.block = static_cast<char*>(PdfAlloc(proc, kLineStep));
    if (!line.block) return PDF_ERR_MEMORY;
    line.data = line.block;
    line.capacity = kLineStep;
    line.block[0] = 0;
    // Without the read-ahead block the lines are read byte by byte.
    line.ahead = static_cast<uint8_t*>(PdfAlloc(proc, PDF_CMAP_READ_AHEAD));

    CMapOutputWork work;
    memset(&work, 0, sizeof work);
    work.block = static_cast<uint16_t*>(PdfAlloc(proc, sizeof(uint16_t)));
    if (!work.block) {
        PdfFree(proc, line.block);
        if (line.ahead) PdfFree(proc, line.ahead);
        return PDF_ERR_MEMORY;
    }
    work.data = work.block;
    // Counted in units, matching the two bytes just allocated; CMapReserveUnits doubles from here.
    work.capacity = 1;

    PdfStatus status = CMapReadLine(file, &line, proc);
    while (status == PDF_OK) {
        const char* p = line.data;
        // A block opens with its count, so a line without a leading digit cannot start one. This
        // also passes over end keywords and entries left behind by a block that stopped early.
        if (!isdigit(static_cast<uint8_t>(*p))) {
            status = CMapReadLine(file, &line, proc);
            continue;
        }
        uint32_t before = line.lines;
        if (strstr(p, "begincodespacerange"))
            status = CMapParseCodeSpaceRanges(file, &line, map, proc);
        else if (strstr(p, "beginbfchar"))
            status = CMapParseBeginBFChar(file, &line, &work, map, proc);
        else if (strstr(p, "beginbfrange"))
            status = CMapParseBeginBFRange(file, &line, &work, map, proc);
        else
            status = CMapReadLine(file, &line, proc);
        // A block that stopped on its own first line would find it again.
        if (status == PDF_OK && line.lines == before) status = CMapReadLine(file, &line, proc);
    }
    PdfFree(proc, line.block);
    if (line.ahead) PdfFree(proc, line.ahead);

    // The loop ends only on a status other than PDF_OK, and end of data is the one that means
    // success.
    if (status != PDF_ERR_END_OF_DATA) {
        // What was read must not be used: the map is left empty.
        PdfFree(proc, work.block);
        DestroyList(&map->code_space, proc);
        DestroyList(&map->mappings, proc);
        return status;
    }
    // Has to wait until all blocks are read, because CMapParseBeginBFChar can still change the
    // byte count of a range.
    CMapSetIncodeLength(map, proc);
    // The map owns the output block from here on.
    map->output_block = work.block;
    map->output_capacity = work.capacity;
    map->output_data = nullptr;
    map->lock = 0;
    // With no mappings, count - 1 would wrap to the largest 32-bit index.
    if (map->mappings.count > 0)
        CMapQSort(static_cast<CMapMapping*>(map->mappings.block), 0, map->mappings.count - 1);
    return PDF_OK;
}
