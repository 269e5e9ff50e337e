// Glyph widths: set up per font from Widths, the standard-14 tables or W and
// DW, reported to the host once per font object, and the pen advance after
// each character. Width storage is a block of the document's width-block
// table, named in the font record by its number.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Most pairs one W array may give; more are dropped.
constexpr uint32_t kMaxCidPairs = 1u << 18;

// Decides whether widths.cid or widths.simple of a record is read, so it has to be asked before
// either is touched.
bool IsCid(uint32_t type) {
    return type == PDF_FONT_TYPE0 || type == PDF_FONT_CID0 || type == PDF_FONT_CID2;
}

// Numbers start at 1, so number 1 is entry 0, and 0 means no widths. Numbers past the end give
// null as well. The result points into the list's block, which is why font records keep the number
// and not the pointer.
FontWidthBlock* BlockOf(uint32_t number, PdfProc* proc) {
    List* table = &proc->res.width_blocks;
    if (number == 0 || number > table->count || !table->block) return nullptr;
    return static_cast<FontWidthBlock*>(table->block) + (number - 1);
}

// The number of the new entry is the count after appending. On 0 the arrays named in the block
// still belong to the caller, who must free them.
uint32_t AddBlock(const FontWidthBlock* block, PdfProc* proc) {
    if (AddElementToList(&proc->res.width_blocks, block, sizeof *block, proc) != PDF_OK) return 0;
    return proc->res.width_blocks.count;
}

// A number as a width: integers and reals, clamped to 0 .. 65535.
bool WidthValue(const PDFObj* obj, uint32_t* width) {
    if (obj->type != PDF_INTEGER && obj->type != PDF_REAL) return false;
    double v = PDFObjNumber(obj);
    // The negated test also turns a value that is not a number into 0. Adding 0.5 before the cast
    // rounds, so 499.5 becomes 500, and the upper limit still gives 65535.
    if (!(v > 0)) v = 0;
    if (v > 65535) v = 65535;
    *width = static_cast<uint32_t>(v + 0.5);
    return true;
}

// The pairs stay the property of the width-block table and must not be freed by the caller. The
// count is 0 whenever the result is null.
const WidthPair* PairsOf(const FontWidthsCid* cid, uint32_t* count, PdfProc* proc) {
    *count = 0;
    FontWidthBlock* block = BlockOf(cid->block, proc);
    if (!block || !block->pairs) return nullptr;
    *count = block->pair_count;
    return block->pairs;
}

// Unicode value of the code in bytes (the CMap reads one or two of them)
// through map; `fallback` when the code is outside the code space (*inside
// false) or has no mapping, 0 for an output it cannot stand for.
uint32_t UnicodeOf(CMap* map, const uint8_t bytes[4], uint32_t fallback, bool* inside,
                   PdfProc* proc) {
    uint8_t length = 0;
    *inside = CMapCheckCodeSpace(map, bytes, &length, proc) != 0;
    // The key below is 16 bits wide, so a longer code cannot be looked up and takes the fallback;
    // *inside stays true for it.
    if (!*inside || length > 2) return fallback;
    const uint16_t* out = nullptr;
    uint16_t count = 0, offset = 0;
    uint16_t key = length == 2 ? MakeUnicodeWord(bytes[0], bytes[1]) : bytes[0];
    if (CMapSearchOutCode(map, key, &out, &count, &offset, proc) != PDF_OK) return fallback;
    // The offset is the code's distance within its mapping: output 0x41 with offset 3 gives 0x44.
    if (count == 1) return static_cast<uint16_t>(out[0] + offset);
    // Two outputs below 256 are read as the high and low byte of one value: 0x01 and 0x42 give
    // 0x0142. Longer outputs, such as the letters of a ligature, end in the 0 below.
    if (count == 2 && out[0] < 256 && out[1] < 256)
        return static_cast<uint16_t>(((out[0] << 8) | out[1]) + offset);
    return 0;
}

// Cannot be mistaken for a mapped value, since UnicodeOf cuts its own results to 16 bits.
constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
// Kept in the top bit of a pair's width, which is free because WidthValue limits widths to 65535.
// DropShadowedPairs has to clear it before the widths are used.
constexpr uint32_t kUnmappedMark = 0x80000000u;

// Pairs sorted by code: where a code left unmapped has the value of a mapped
// one (a glyph number equal to a Unicode value), the mapped pair is kept and
// the other dropped. Clears the marks; the new count.
uint32_t DropShadowedPairs(WidthPair* pairs, uint32_t count) {
    // Works in place: out never passes the group being read. With 65 marked, 65 unmarked and 66
    // marked, the first pair goes, and the 66 stays because no mapped pair shares its value.
    // Several mapped pairs of one value are all kept.
    uint32_t out = 0;
    for (uint32_t i = 0; i < count;) {
        uint32_t j = i;
        bool mapped = false;
        while (j < count && pairs[j].code == pairs[i].code)
            mapped |= !(pairs[j++].width & kUnmappedMark);
        for (uint32_t k = i; k < j; ++k) {
            if (mapped && (pairs[k].width & kUnmappedMark)) continue;
            pairs[out] = pairs[k];
            pairs[out++].width &= ~kUnmappedMark;
        }
        i = j;
    }
    return out;
}

// Binary search, so the pairs must be sorted by code. The bounds lie just outside the range still
// open, which makes an empty list return dw without reading a pair. Among pairs of equal code
// whichever is met first is taken.
uint16_t WidthOfCode(const WidthPair* pairs, uint32_t count, uint32_t code, uint16_t dw) {
    int64_t lo = -1, hi = count;
    while (hi - lo > 1) {
        int64_t mid = (lo + hi) / 2;
        if (pairs[mid].code < code)
            lo = mid;
        else if (pairs[mid].code > code)
            hi = mid;
        else
            return static_cast<uint16_t>(pairs[mid].width);
    }
    return dw;
}

// Appends the pairs of one W group; false when memory ran out.
bool AddPair(WidthPair** pairs, uint32_t* count, uint32_t* capacity, uint32_t code, uint32_t width,
             PdfProc* proc) {
    // A full list still returns true: false is kept for lack of memory, and the surplus pairs are
    // dropped quietly. A width of 0 is stored as 1.
    if (*count >= kMaxCidPairs) return true;
    if (*count == *capacity) {
        // Room grows 64, 128, 256 and so on. When that fails *pairs still names the old block, and
        // the caller frees it.
        uint32_t grown = *capacity ? *capacity * 2 : 64;
        auto* block = static_cast<WidthPair*>(PdfRealloc(proc, *pairs, grown * sizeof(WidthPair)));
        if (!block) return false;
        *pairs = block;
        *capacity = grown;
    }
    (*pairs)[(*count)++] = WidthPair{code, width ? width : 1};
    return true;
}

}  // namespace

// Null for CID fonts, whose widths are pairs, and for a record without a block. The table is
// borrowed from the width-block table.
uint16_t* FontWidthsOf(const FontRecord* record, PdfProc* proc) {
    if (IsCid(record->font_type)) return nullptr;
    FontWidthBlock* block = BlockOf(record->widths.simple.block, proc);
    return block ? block->widths : nullptr;
}

// Copies the 256 widths, so the source may be a local array or a constant table; a null source
// gives zeros. The copy belongs to the table once the entry is added and is freed here if that
// fails. Returns 0 on failure.
uint32_t NewWidthBlock(const uint16_t* source, PdfProc* proc) {
    auto* widths = static_cast<uint16_t*>(PdfAlloc(proc, 256 * sizeof(uint16_t)));
    if (!widths) return 0;
    if (source)
        memcpy(widths, source, 256 * sizeof(uint16_t));
    else
        memset(widths, 0, 256 * sizeof(uint16_t));
    FontWidthBlock block{widths, nullptr, 0, nullptr, 0};
    uint32_t number = AddBlock(&block, proc);
    if (number == 0) PdfFree(proc, widths);
    return number;
}

PdfStatus SetFontWidths(PDFObj* font, FontRecord* record, PdfProc* proc) {
    // A usable value must stand even when one of the error returns below is taken.
    record->space_width = 500;
    if (IsCid(record->font_type)) return SetFontWidthsCID(font, record, proc);
    FontWidthsSimple* simple = &record->widths.simple;
    // Cleared first, so that a return with an error leaves the record without widths.
    simple->block = 0;
    int32_t first = 0, last = 0;
    PdfStatus status = GetFontInt(font, "FirstChar", &first, proc);
    if (status == PDF_OK) status = GetFontInt(font, "LastChar", &last, proc);
    if (status != PDF_OK) return status;
    // LastChar may lie beyond 255. It is cut for the record, but the Widths array is checked
    // against the value as given: 32 to 300 needs 269 entries, of which those past code 255 are
    // checked but not stored.
    if (first < 0 || first > 255 || last < first) return PDF_ERR_STRUCTURE;
    simple->first_char = static_cast<uint8_t>(first);
    simple->last_char = static_cast<uint8_t>(last > 255 ? 255 : last);

    // Type 3 widths are in glyph space; FontMatrix takes them to 1/1000 em.
    double scale = 1.0;
    if (record->ext & PDF_FONT_EXT_TYPE3_TEXT) {
        PDFObj matrix{};
        uint32_t n = 0;
        PDFObj* m = GetDictObj(font, "FontMatrix", &matrix, proc) == PDF_OK
                        ? FontArrayItems(&matrix, &n)
                        : nullptr;
        // Only the horizontal factor is used. A FontMatrix starting with 0.01 gives scale 10, so a
        // width of 50 becomes 500; one starting with 0.001 leaves the widths as they are.
        if (m && n == 6 && (m[0].type == PDF_INTEGER || m[0].type == PDF_REAL))
            scale = PDFObjNumber(&m[0]) * 1000.0;
        FreePDFObj(&matrix, proc);
    }
    uint16_t widths[256];
    // Codes outside FirstChar to LastChar keep the missing width, which DescribeFontWidths leaves
    // out of its list.
    for (uint16_t& w : widths) w = simple->missing_width;
    simple->adjustment = 0;
    PDFObj array{};
    status = GetDictObj(font, "Widths", &array, proc);
    if (status == PDF_OK) {
        uint32_t count = 0;
        PDFObj* items = FontArrayItems(&array, &count);
        if (array.type != PDF_ARRAY || count != static_cast<uint32_t>(last - first) + 1)
            status = PDF_ERR_STRUCTURE;
        for (uint32_t i = 0; status == PDF_OK && i < count; ++i) {
            uint32_t w = 0;
            // Scaling is done on a copy of the element, so the array object keeps its own value.
            PDFObj scaled = items[i];
            if (scale != 1.0 && (scaled.type == PDF_INTEGER || scaled.type == PDF_REAL)) {
                scaled.type = PDF_REAL;
                scaled.value.real = PDFObjNumber(&items[i]) * scale;
            }
            if (!WidthValue(&scaled, &w))
                status = PDF_ERR_STRUCTURE;
            else if (first + i < 256)
                widths[first + i] = static_cast<uint16_t>(w);
        }
    }
    // Freed before the status is looked at, so that the error paths release the array too.
    FreePDFObj(&array, proc);
    if (status != PDF_OK) return status;
    simple->block = NewWidthBlock(widths, proc);
    if (simple->block == 0) return PDF_ERR_MEMORY;
    // Code 32 with no width would make the space vanish, so 500 is used instead.
    record->space_width = widths[32] ? widths[32] : 500;
    return status;
}

PdfStatus SetFontWidthsAdapted(PDFObj*, FontRecord* record, const char* base_font, PdfProc* proc) {
    if (IsCid(record->font_type)) return PDF_ERR_STRUCTURE;
    // Cleared to zeros, which ends the strings copied in below: neither strncpy nor memcpy needs
    // to write the final zero.
    char name[64] = {};
    switch (record->font_type) {
        case PDF_FONT_TRUETYPE:
            ConstructTTAdaptedFontName(record, name);
            break;
        case PDF_FONT_BASE14:
            strncpy(name, base_font, sizeof name - 1);
            break;
        case PDF_FONT_TYPE1: {
            // At most 31 characters are taken, and the longest suffix has 12, so the name fits in
            // 64 with its ending zero.
            memcpy(name, record->name, strnlen(record->name, 31));
            bool bold = record->style & 0x01, italic = record->style & 0x02;
            strcat(name, bold && italic ? "-BoldOblique"
                         : bold         ? "-Bold"
                         : italic       ? "-Oblique"
                                        : "");
            break;
        }
        default:
            break;
    }
    // Font types without a case leave the name empty and, like names not among the standard 14, go
    // on to the choice by family.
    int index = name[0] ? FindBase14Index(name) : -1;
    if (index < 0) {
        static constexpr const char* kMembers[3][4] = {
            {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
            {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
            {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        };
        // Family 4 takes the Courier row, 2 the Times row and others Helvetica. The bold bit adds
        // 1 and the italic bit 2, so bold italic is member 3.
        int family = record->family == 4 ? 0 : record->family == 2 ? 1 : 2;
        int member = (record->style & 0x01 ? 1 : 0) + (record->style & 0x02 ? 2 : 0);
        index = FindBase14Index(kMembers[family][member]);
    }
    const PdfBase14Entry* entry = &PdfFontInit.base14[index];
    if (strcmp(entry->name, "ZapfDingbats") == 0 && !record->has_tounicode) {
        record->charset = PDF_CHARSET_DINGBATS;
        record->encoding = PDF_ENC_DINGBATS;
    }
    record->family = entry->family;
    FontWidthsSimple* simple = &record->widths.simple;
    simple->block = NewWidthBlock(entry->widths, proc);
    if (simple->block == 0) return PDF_ERR_MEMORY;
    simple->adjustment = PdfFontInit.base14_adjust[index];
    // The adjustment is stored apart from the widths and added on reading, as GetCharacterWidth
    // does, so it has to be added here as well.
    record->space_width = static_cast<uint16_t>(entry->widths[32] + simple->adjustment);
    // The standard fonts' space is a space; code 32 of a font's own Widths
    // need not be one (TeX and symbol fonts put other glyphs there).
    record->ext |= PDF_FONT_EXT_OWN_SPACE;
    simple->first_char = 0;
    simple->last_char = 255;
    return PDF_OK;
}

PdfStatus SetFontWidthsCID(PDFObj* font, FontRecord* record, PdfProc* proc) {
    FontWidthsCid* cid = &record->widths.cid;
    // With no block and a DW of 1000, the default of the PDF format, the record is usable at the
    // early returns below.
    cid->block = 0;
    cid->pair_count = 0;
    cid->dw = 1000;
    PDFObj descendant{};
    if (GetDescendantFont(font, &descendant, proc) != PDF_OK) {
        FreePDFObj(&descendant, proc);
        return PDF_ERR_STRUCTURE;
    }
    int32_t dw = 0;
    if (GetFontInt(&descendant, "DW", &dw, proc) == PDF_OK)
        cid->dw = static_cast<uint16_t>(dw < 0 ? 0 : dw > 65535 ? 65535 : dw);
    record->space_width = cid->dw;
    // The pairs are keyed by CID. Without Identity encoding or a ToUnicode map the codes are not
    // matched to them, and DW alone serves.
    if (record->encoding != PDF_ENC_IDENTITY && !record->has_tounicode) {
        FreePDFObj(&descendant, proc);
        return PDF_OK;
    }
    PDFObj w{};
    WidthPair* pairs = nullptr;
    uint32_t count = 0, capacity = 0;
    bool memory = true;
    if (GetDictObj(&descendant, "W", &w, proc) == PDF_OK && w.type == PDF_ARRAY) {
        uint32_t n = 0;
        PDFObj* items = FontArrayItems(&w, &n);
        uint32_t i = 0;
        // Groups have two forms: first, last and one width, or first and an array of widths. An
        // element that fits neither ends the reading, and the pairs gathered up to there are kept.
        while (memory && i + 1 < n) {
            if (items[i].type != PDF_INTEGER) break;
            int64_t c1 = items[i].value.integer;
            if (items[i + 1].type == PDF_INTEGER && i + 2 < n) {
                int64_t c2 = items[i + 1].value.integer;
                uint32_t width = 0;
                if (!WidthValue(&items[i + 2], &width)) break;
                // The limits keep the loop within 16-bit codes however large the numbers in the
                // file are. The group 10 20 500 gives eleven pairs; one whose last code is below
                // its first gives none.
                if (c1 < 0) c1 = 0;
                if (c2 > 65535) c2 = 65535;
                for (int64_t c = c1; memory && c <= c2 && count < kMaxCidPairs; ++c)
                    memory =
                        AddPair(&pairs, &count, &capacity, static_cast<uint32_t>(c), width, proc);
                i += 3;
            } else if (items[i + 1].type == PDF_ARRAY) {
                uint32_t m = 0;
                PDFObj* widths = FontArrayItems(&items[i + 1], &m);
                for (uint32_t j = 0; memory && j < m; ++j) {
                    uint32_t width = 0;
                    // Leaves just this array; reading goes on with the next group.
                    if (!WidthValue(&widths[j], &width)) break;
                    int64_t c = c1 + j;
                    // A code out of range is skipped, but its width still takes up a place, so
                    // later ones keep their codes: 3 [250 333] gives 250 to code 3 and 333 to code
                    // 4.
                    if (c < 0 || c > 65535) continue;
                    memory =
                        AddPair(&pairs, &count, &capacity, static_cast<uint32_t>(c), width, proc);
                }
                i += 2;
            } else {
                break;
            }
        }
    }
    FreePDFObj(&w, proc);
    FreePDFObj(&descendant, proc);
    // Lack of memory is not an error here: the record keeps block 0 and its characters take DW.
    if (!memory || count == 0) {
        if (pairs) PdfFree(proc, pairs);
        return PDF_OK;
    }
    // WidthOfCode needs the order, already for the lookup on the next line.
    CIDWidthsQSort(pairs, 0, static_cast<int32_t>(count) - 1);
    // CID 1 is taken for the space; when a ToUnicode map loads, the value found under Unicode 32
    // replaces this one.
    record->space_width = WidthOfCode(pairs, count, 1, cid->dw);
    WidthPair* glyph_pairs = nullptr;
    uint32_t glyph_count = 0;
    if (record->has_tounicode && LoadFontCMap(record, proc) == PDF_OK) {
        // Keyed by Unicode value the pairs no longer give every glyph its
        // advance (a glyph left out of the map keeps its CID, which may be
        // another glyph's Unicode value); glyph geometry needs the advances.
        if (GlyphGeometry(proc)) {
            glyph_pairs = static_cast<WidthPair*>(PdfAlloc(proc, count * sizeof(WidthPair)));
            // Without memory for the copy the font still works: UpdateWidthsOfGlyph then falls
            // back to GetCharacterWidth.
            if (glyph_pairs) {
                memcpy(glyph_pairs, pairs, count * sizeof(WidthPair));
                glyph_count = count;
            }
        }
        CMap* map = LoadedCMap(proc);
        CMapLockBlock(map, proc);
        bool space = false;
        for (uint32_t i = 0; i < count; ++i) {
            bool inside = false;
            // The CID is split into two bytes, high one first: 0x0123 is looked up as 0x01 0x23.
            const uint8_t bytes[4] = {static_cast<uint8_t>(pairs[i].code >> 8),
                                      static_cast<uint8_t>(pairs[i].code), 0, 0};
            uint32_t unicode = UnicodeOf(map, bytes, kUnmapped, &inside, proc);
            // A code the map leaves out keeps its value; it is marked so that
            // it cannot take the place of a mapped code of the same value.
            if (unicode == kUnmapped)
                pairs[i].width |= kUnmappedMark;
            else
                pairs[i].code = unicode;
            if (unicode == 32 && pairs[i].width != 0) space = true;
        }
        CMapUnlockBlock(map);
        // The codes have just been replaced by Unicode values, so the earlier order is lost. The
        // sort has to come before DropShadowedPairs, which looks for equal codes side by side, and
        // before the lookup of the space.
        CIDWidthsQSort(pairs, 0, static_cast<int32_t>(count) - 1);
        count = DropShadowedPairs(pairs, count);
        record->space_width = WidthOfCode(pairs, count, 32, cid->dw);
        if (space) record->ext |= PDF_FONT_EXT_OWN_SPACE;
    }
    // From here the table owns both arrays; if the entry cannot be added they are freed and the
    // font is left with DW alone.
    FontWidthBlock block{nullptr, pairs, count, glyph_pairs, glyph_count};
    cid->block = AddBlock(&block, proc);
    if (cid->block == 0) {
        PdfFree(proc, pairs);
        if (glyph_pairs) PdfFree(proc, glyph_pairs);
        return PDF_OK;
    }
    cid->pair_count = count;
    return PDF_OK;
}

// Both ends are inclusive, so callers pass count - 1, and a range of one element returns at once.
// Pairs of equal code may change their order.
void CIDWidthsQSort(WidthPair* pairs, int32_t first, int32_t last) {
    // Quicksort with the range's first element as pivot; the smaller side is
    // sorted by recursion so the depth stays logarithmic.
    while (first < last) {
        uint32_t pivot = pairs[first].code;
        int32_t i = first, j = last + 1;
        for (;;) {
            // This scan needs its bound, as the codes after the pivot may all be smaller. The scan
            // from the right needs none, because it stops at the pivot itself at the latest.
            do ++i;
            while (i <= last && pairs[i].code < pivot);
            do --j;
            while (pairs[j].code > pivot);
            if (i >= j) break;
            WidthPair t = pairs[i];
            pairs[i] = pairs[j];
            pairs[j] = t;
        }
        // When the scans have met, j is the pivot's final place: codes before it are not larger
        // and codes after it are not smaller, so neither side includes j.
        WidthPair t = pairs[first];
        pairs[first] = pairs[j];
        pairs[j] = t;
        if (j - first < last - j) {
            CIDWidthsQSort(pairs, first, j - 1);
            first = j + 1;
        } else {
            CIDWidthsQSort(pairs, j + 1, last);
            last = j - 1;
        }
    }
}

// Gives 1/1000 em. For a font whose ToUnicode map was loaded the pairs are keyed by Unicode value,
// so code has to be one too; advances by CID come from UpdateWidthsOfGlyph.
uint32_t GetCharacterWidthCID(uint16_t code, const FontWidthsCid* widths, PdfProc* proc) {
    uint32_t count = 0;
    const WidthPair* pairs = PairsOf(widths, &count, proc);
    if (!pairs || count == 0) return widths->dw;
    return WidthOfCode(pairs, count, code, widths->dw);
}

// Result in em, so a stored width of 500 gives 0.5.
double GetCharacterWidth(uint16_t code, const FontRecord* record, PdfProc* proc) {
    if (IsCid(record->font_type))
        return GetCharacterWidthCID(code, &record->widths.cid, proc) * 0.001;
    if (record->font_type == PDF_FONT_TYPE3) return 0.5;
    // Simple fonts have 256 widths; a larger code cannot index the table and gets a fixed advance.
    if (code >= 256) return record->vertical ? 1.0 : 0.5;
    PdfResources* res = &proc->res;
    // Filled on demand when cmdTf left no table. The record's index is checked against the list
    // first, since it chooses the slot.
    if (!res->cur_widths[0]) {
        List* list = &res->page_fonts;
        if (record->index < list->count && list->block) {
            const FontRecord* slot = static_cast<const FontRecord*>(list->block) + record->index;
            res->cur_widths[0] = FontWidthsOf(slot, proc);
            if (slot->font_type != PDF_FONT_TYPE3) res->cur_widths[1] = res->cur_widths[0];
        }
    }
    if (!res->cur_widths[0]) return 0.5;
    // The table is the one in cur_widths, not one looked up from record, so record has to be the
    // font that Tf last set. The adjustment is added before scaling: 550 with 6 gives 0.556.
    return (res->cur_widths[0][code] + record->widths.simple.adjustment) * 0.001;
}

// Only forgets the borrowed pointers; the widths belong to the width-block table and are not freed
// here.
void DestroyFontWidths(void*, PdfProc* proc) {
    proc->res.cur_widths[0] = nullptr;
    proc->res.cur_widths[1] = nullptr;
}

// Returns 1 when the font object was declared before. On a miss both outputs are 0.
int FindFontWidthsId(const uint32_t key[2], uint32_t* widths_id, uint16_t* count, PdfProc* proc) {
    *widths_id = 0;
    *count = 0;
    List* cache = &proc->res.widths_cache;
    const auto* entries = static_cast<const WidthsCacheEntry*>(cache->block);
    if (!entries) return 0;
    uint32_t at = PDF_HASH_END;
    // When the index is not available the list is searched from the start, with the same result,
    // only slower.
    if (PdfIndexKeyedList(&proc->res.widths_cache_index, cache, 0, proc)) {
        at = PdfFindKeyedElement(&proc->res.widths_cache_index, cache, 0, key);
    } else {
        for (uint32_t i = 0; i < cache->count && at == PDF_HASH_END; ++i)
            if (entries[i].number == key[0] && entries[i].generation == key[1]) at = i;
    }
    if (at == PDF_HASH_END) return 0;
    *widths_id = entries[at].widths_id;
    *count = entries[at].pair_count;
    return 1;
}

PdfStatus DescribeFontWidths(FontRecord* record, PdfProc* proc) {
    uint32_t id = 0;
    uint16_t cached = 0;
    // Fonts sharing one font object are declared once; later records take the id and the pair
    // count from the cache.
    if (FindFontWidthsId(record->font_obj, &id, &cached, proc)) {
        record->widths_id = id;
        record->width_pairs = cached;
        return PDF_OK;
    }
    WidthPair* pairs = nullptr;
    uint32_t count = 0, default_width = 0;
    bool owned = false;
    if (IsCid(record->font_type) || record->font_type == 0) {
        const WidthPair* list = PairsOf(&record->widths.cid, &count, proc);
        // The const is dropped just to share the variable with the other branch. These pairs
        // belong to the table, and owned stays false so that they are not freed below.
        pairs = const_cast<WidthPair*>(list);
        default_width = record->widths.cid.dw;
    } else {
        const FontWidthsSimple* simple = &record->widths.simple;
        const uint16_t* widths = FontWidthsOf(record, proc);
        if (!widths) return PDF_OK;
        // Room for one pair per code: 32 to 126 needs 95. Fewer are used when codes have the
        // missing width.
        uint32_t span = static_cast<uint32_t>(simple->last_char - simple->first_char) + 1;
        pairs = static_cast<WidthPair*>(PdfAlloc(proc, span * sizeof(WidthPair)));
        if (!pairs) return PDF_ERR_MEMORY;
        owned = true;
        CMap* cmap = record->has_tounicode && LoadFontCMap(record, proc) == PDF_OK
                         ? LoadedCMap(proc)
                         : nullptr;
        if (cmap) CMapLockBlock(cmap, proc);
        bool diffs = record->differences[0] || record->differences[1];
        LoadFontDifferences(record, proc);
        const FontDifferences* map = &proc->res.differences;
        // The loaded map is shared by the document's fonts, so it is used only when its key is
        // this font's Encoding dictionary.
        bool use_map = diffs && map->map && map->loaded[0] == record->differences[0] &&
                       map->loaded[1] == record->differences[1];
        // The counter is wider than last_char, so the loop also ends when last_char is 255.
        for (uint32_t c = simple->first_char; c <= simple->last_char; ++c) {
            if (widths[c] == simple->missing_width) continue;
            uint32_t code = c;
            if (cmap) {
                bool inside = false;
                const uint8_t bytes[4] = {static_cast<uint8_t>(c), 0, 0, 0};
                code = UnicodeOf(cmap, bytes, c, &inside, proc);
                // A code outside the map's code space goes through the Differences map; one inside
                // it without a mapping keeps its own value from UnicodeOf.
                if (!inside) code = use_map ? map->map[c] : c;
            } else if (record->ext & PDF_FONT_EXT_CODE_TEXT) {
                // The host gets these codes as their text: a code of one
                // character is reported by it.
                uint16_t text[PDF_CODE_TEXT_MAX];
                if (FontCodeTextOf(record, static_cast<uint8_t>(c), text, proc) == 1)
                    code = text[0];
            }
            // A negative adjustment could take a narrow glyph below 0, which is cut to 0 before
            // the cast to unsigned.
            double w = widths[c] + simple->adjustment;
            pairs[count++] = WidthPair{code, static_cast<uint32_t>(w > 0 ? w : 0)};
        }
        if (cmap) CMapUnlockBlock(cmap);
        default_width = simple->missing_width;
    }
    int32_t result = HostDeclareFontWidths(proc, count ? pairs : nullptr, count, default_width);
    if (owned) PdfFree(proc, pairs);
    record->widths_id = static_cast<uint32_t>(result);
    // The record's field has 16 bits, so larger counts are held at 65535.
    record->width_pairs = static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
    WidthsCacheEntry entry{record->font_obj[0], record->font_obj[1], record->widths_id,
                           record->width_pairs};
    AddElementToList(&proc->res.widths_cache, &entry, sizeof entry, proc);
    return result;
}

// True when the pairs by CID were kept beside those by Unicode value, which SetFontWidthsCID does
// under glyph geometry for fonts whose ToUnicode map loaded.
bool KeepsGlyphWidths(const FontRecord* record, PdfProc* proc) {
    if (!IsCid(record->font_type)) return false;
    FontWidthBlock* block = BlockOf(record->widths.cid.block, proc);
    return block && block->glyph_pairs;
}

// Reads widths.cid without testing the font type, so record must be a CID font. Here cid is the
// glyph number, not its Unicode value.
void UpdateWidthsOfGlyph(uint16_t cid, const FontRecord* record, PdfProc* proc) {
    FontWidthBlock* block = BlockOf(record->widths.cid.block, proc);
    uint16_t dw = record->widths.cid.dw;
    double w = block && block->glyph_pairs
                   ? WidthOfCode(block->glyph_pairs, block->glyph_pair_count, cid, dw) * 0.001
                   : GetCharacterWidth(cid, record, proc);
    AdvancePen(w, record, proc);
}

void UpdateWidths(uint16_t code, const FontRecord* record, uint16_t half, PdfProc* proc) {
    double w = GetCharacterWidth(code, record, proc);
    // Halves the glyph's width alone; AdvancePen adds the letter spacing in full.
    if (half) w *= 0.5;
    AdvancePen(w, record, proc);
}

void AdvancePen(double w, const FontRecord* record, PdfProc* proc) {
    Shape* shape = &proc->doc.f.shape;
    ShapeWorking* work = &shape->work;
    // From em to the units of advance: a width of 0.5 at size 12 is 6, and a Tc of 0.2 then makes
    // the advance 6.2.
    w *= shape->saved.font_size;
    if (!record->vertical && GlyphGeometry(proc)) {
        // The glyph's own end is noted before advance changes and without the letter spacing,
        // which belongs to the gap after it.
        NoteGlyphEnd(work->advance + w, shape);
        if (work->held_open) AccentEnded(shape, proc);
    }
    work->advance += w + shape->saved.char_spacing;
    // A pending word separator counts as a gap, and so does a last character that is white space,
    // including the wide spaces above 255.
    uint16_t gap = work->word_separator;
    if (gap == 0) {
        uint16_t last = work->line.last_char;
        gap = last < 256 ? (last == ' ' || last == '\t' || last == '\n' || last == '\r' ||
                            last == '\f' || last == '\v')
                         : (last == 0x3000 || last == 0x2002 || last == 0x2003 || last == 0x2009);
    }
    if (!record->vertical) {
        ++work->label_char_count;
        // Labels are kept short so that positions stay close to the text: a new one begins after
        // 16 characters, or at a gap once there are 4. It is placed at the pen, so advance must
        // already include this character. Vertical text is not split here.
        if (work->label_char_count >= 16 || (gap && work->label_char_count >= 4)) {
            EndShape(shape, proc);
            SetTextAtPoint(work->line_start[0] + work->advance * work->text_scale,
                           work->line_start[1], shape, proc);
            BeginLabel(shape, proc);
            work->label_char_count = 0;
        }
    }
    uint16_t last = work->line.last_char;
    bool repeat = last == work->line.previous_char && (last == '-' || last == '.' || last == '_');
    // Letter spacing is not part of this sum, and neither are gaps or runs of dashes, dots and
    // underscores, so a leader does not add to the width of the line's text.
    if (!gap && !repeat) work->line.non_space_width += w * work->text_scale;
}
