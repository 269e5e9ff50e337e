// The per-font tables of the text output: each font's ToUnicode CMap,
// Differences map and encoding fallback, built the first time the font needs
// them and kept for the document, so that text switching between fonts reads
// each font's tables once. The entries live in the document's heap, outside
// the data a host saves: a restored position finds them by font, or builds
// them again.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Bytes of tables one document keeps at most: thousands of fonts with large
// CMaps. Beyond it the least recently used fonts' tables are dropped.
constexpr uint64_t kBudget = 32u * 1024 * 1024;
// Must be a power of two: Bucket masks the hash with the count minus 1, and Grow keeps this by
// doubling.
constexpr uint32_t kFirstBuckets = 64;

// Memory ran out: an outcome not to keep, the next use tries again.
bool OutOfMemory(PdfStatus status) {
    return status == PDF_ERR_MEMORY || status == PDF_ERR_LOCK || status == PDF_ERR_LIST_MEMORY;
}

// An eighth of the heap limit, capped at kBudget: a 64 MB limit gives 8 MB, while 256 MB or more,
// or no limit (0), gives 32 MB.
uint64_t Budget(const PdfProc* proc) {
    const uint64_t limit = proc->res.heap.limit;
    return limit != 0 && limit / 8 < kBudget ? limit / 8 : kBudget;
}

// The ToUnicode offset is part of the key, so one font object seen with another CMap gets its own
// entry.
bool SameKey(const FontTables* t, const FontRecord* record) {
    return t->font_obj[0] == record->font_obj[0] && t->font_obj[1] == record->font_obj[1] &&
           t->tounicode == record->tounicode.data_offset;
}

uint32_t Hash(uint32_t number, uint32_t generation, uint32_t tounicode) {
    uint64_t h = number * 0x9E3779B97F4A7C15ull;
    h ^= (generation + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= tounicode * 0x165667B19E3779F9ull;
    // Folds the upper bits down, since the bucket mask looks only at the low ones.
    return static_cast<uint32_t>(h ^ (h >> 29));
}

// Needs a non-empty bucket array: a count of 0 would turn the mask into all ones.
FontTables** Bucket(FontTableCache* cache, const FontTables* t) {
    return &cache->buckets[Hash(t->font_obj[0], t->font_obj[1], t->tounicode) &
                           (cache->bucket_count - 1)];
}

uint64_t ListBytes(const List& list) {
    return uint64_t{list.capacity} * list.element_size;
}

uint64_t CMapBytes(const CMap* map) {
    return ListBytes(map->code_space) + ListBytes(map->mappings) + ListBytes(map->token_space) +
           ListBytes(map->token_mappings) + uint64_t{map->output_capacity} * sizeof(uint16_t);
}

// A missing neighbour means that t is at that end of the list, so the cache's newest or oldest
// pointer moves instead.
void Unlink(FontTableCache* cache, FontTables* t) {
    (t->newer ? t->newer->older : cache->newest) = t->older;
    (t->older ? t->older->newer : cache->oldest) = t->newer;
    t->newer = t->older = nullptr;
}

void MakeNewest(FontTableCache* cache, FontTables* t) {
    if (cache->newest == t) return;
    // A new entry has no neighbours and isn't the oldest, so it skips this; unlinking it would set
    // both ends of the list to null.
    if (t->newer || t->older || cache->oldest == t) Unlink(cache, t);
    t->older = cache->newest;
    if (cache->newest) cache->newest->newer = t;
    cache->newest = t;
    if (!cache->oldest) cache->oldest = t;
}

// Takes the entry out of its chain, the use list and the totals before freeing it. Pointers to t
// are dead afterwards, which is why AccountFontTables spares the entries in use.
void Evict(FontTableCache* cache, FontTables* t, PdfProc* proc) {
    // Walks the links rather than the entries, so the head of a chain is removed like one in its
    // middle.
    for (FontTables** link = Bucket(cache, t); *link; link = &(*link)->next) {
        if (*link == t) {
            *link = t->next;
            break;
        }
    }
    Unlink(cache, t);
    cache->bytes -= t->bytes;
    --cache->count;
    CMapDestroy(&t->cmap, proc);
    if (t->code_text) PdfFree(proc, t->code_text);
    PdfFree(proc, t);
}

// Doubles the buckets once the chains grow long; the old ones are kept when
// memory runs out.
void Grow(FontTableCache* cache, PdfProc* proc) {
    uint32_t count = cache->bucket_count ? cache->bucket_count * 2 : kFirstBuckets;
    auto* buckets = static_cast<FontTables**>(PdfCalloc(proc, count * sizeof(FontTables*)));
    if (!buckets) return;
    for (uint32_t i = 0; i < cache->bucket_count; ++i) {
        for (FontTables* t = cache->buckets[i]; t;) {
            // Read before t joins its new chain, which overwrites t->next.
            FontTables* next = t->next;
            FontTables** head =
                &buckets[Hash(t->font_obj[0], t->font_obj[1], t->tounicode) & (count - 1)];
            t->next = *head;
            *head = t;
            t = next;
        }
    }
    if (cache->buckets) PdfFree(proc, cache->buckets);
    cache->buckets = buckets;
    cache->bucket_count = count;
}

}  // namespace

// Lookup only, yet a hit becomes the newest entry and so the last to be evicted. The newest is
// tried first, which spares hashing while the text stays in one font.
FontTables* FindFontTables(const FontRecord* record, PdfProc* proc) {
    FontTableCache* cache = &proc->res.font_tables;
    if (cache->newest && SameKey(cache->newest, record)) return cache->newest;
    if (!cache->bucket_count) return nullptr;
    uint32_t h = Hash(record->font_obj[0], record->font_obj[1], record->tounicode.data_offset);
    for (FontTables* t = cache->buckets[h & (cache->bucket_count - 1)]; t; t = t->next) {
        if (SameKey(t, record)) {
            MakeNewest(cache, t);
            return t;
        }
    }
    return nullptr;
}

// Finds or creates the entry; null means that memory ran out. The cache owns the result, and
// creating or accounting another font's tables may evict it, so don't hold it across such calls.
FontTables* GetFontTables(const FontRecord* record, PdfProc* proc) {
    if (FontTables* found = FindFontTables(record, proc)) return found;
    FontTableCache* cache = &proc->res.font_tables;
    // Holds chains to about one entry per bucket; with 0 entries and 0 buckets it also makes the
    // first array. If a later growth fails, the old buckets go on serving with longer chains.
    if (cache->count >= cache->bucket_count) Grow(cache, proc);
    if (!cache->bucket_count) return nullptr;
    auto* t = static_cast<FontTables*>(PdfCalloc(proc, sizeof(FontTables)));
    if (!t) return nullptr;
    t->font_obj[0] = record->font_obj[0];
    t->font_obj[1] = record->font_obj[1];
    t->tounicode = record->tounicode.data_offset;
    FontTables** head = Bucket(cache, t);
    t->next = *head;
    *head = t;
    ++cache->count;
    MakeNewest(cache, t);
    // The zeroed entry counts 0 bytes so far, so this adds its full size and may evict older
    // fonts.
    AccountFontTables(t, proc);
    return t;
}

// Call it after any change to the size of an entry's tables, or the budget works with stale
// numbers. The old size is replaced, not added to: with a total of 1000, an entry growing from 200
// to 500 gives 1300.
void AccountFontTables(FontTables* tables, PdfProc* proc) {
    FontTableCache* cache = &proc->res.font_tables;
    const uint64_t bytes = sizeof(FontTables) + CMapBytes(&tables->cmap) +
                           (tables->code_text ? sizeof(FontCodeText) : 0);
    cache->bytes = cache->bytes - tables->bytes + bytes;
    tables->bytes = bytes;
    const uint64_t budget = Budget(proc);
    // Goes from the oldest entry to newer ones until the total fits. The entry at hand and those
    // of the loaded CMap and Differences are spared, so the total can stay above the budget.
    for (FontTables* t = cache->oldest; t && cache->bytes > budget;) {
        // Fetched first, as Evict frees t.
        FontTables* newer = t->newer;
        if (t != tables && t != cache->cmap_font && t != cache->diff_font) Evict(cache, t, proc);
        t = newer;
    }
}

PdfStatus LoadFontCMap(const FontRecord* record, PdfProc* proc) {
    FontTableCache* cache = &proc->res.font_tables;
    FontTables* t = GetFontTables(record, proc);
    // Set before parsing, which protects t from eviction, and set to null when there is no entry,
    // so that LoadedCMap falls back to the empty map instead of the previous font's.
    cache->cmap_font = t;
    if (!t) return PDF_ERR_MEMORY;
    // Failures are remembered as well: a map that can't be read isn't parsed again for each use.
    if (t->cmap_read) return t->cmap_status;
    VwIo* file = proc->res.file;
    KeptFilePosition kept(file);
    StreamRecord stream{};
    PdfStatus status = OpenStream(&record->tounicode, &stream, file, proc);
    if (status == PDF_OK) {
        status = CMapParse(stream.top, &t->cmap, proc);
        if (status == PDF_OK) t->cmap.key = record->tounicode.data_offset;
        CloseStream(&stream, proc);
    }
    // Any outcome but a lack of memory is the map's for the document.
    if (!OutOfMemory(status)) {
        t->cmap_read = 1;
        t->cmap_status = status;
    }
    // Parsing may have enlarged the map's lists, even when it failed, so the size is taken again
    // in either case.
    AccountFontTables(t, proc);
    return status;
}

// Gives the map of the last LoadFontCMap call, or the empty one, so callers get no null. A failed
// load still selects that font's entry.
CMap* LoadedCMap(PdfProc* proc) {
    FontTableCache* cache = &proc->res.font_tables;
    return cache->cmap_font ? &cache->cmap_font->cmap : &cache->empty;
}

void LoadFontDifferences(const FontRecord* record, PdfProc* proc) {
    const uint32_t* key = record->differences;
    FontDifferences* loaded = &proc->res.differences;
    // A key of 0, 0 means that the font has no Differences; a key equal to the loaded one needs no
    // work.
    if (!(key[0] || key[1]) || (loaded->loaded[0] == key[0] && loaded->loaded[1] == key[1])) return;
    FontTables* t = GetFontTables(record, proc);
    if (!t) return;
    const uint32_t base = DifferencesBase(record);
    // The cache key covers neither the Differences object nor the base encoding, so both are
    // compared here and the map is built again when either differs.
    if (t->diff_read == PDF_DIFF_UNREAD || t->diff_key[0] != key[0] || t->diff_key[1] != key[1] ||
        t->diff_base != base)
        LoadDifferences(key[0], key[1], base, t, proc);
    switch (t->diff_read) {
        case PDF_DIFF_MAP:
            loaded->map = t->diff_map;
            loaded->loaded[0] = key[0];
            loaded->loaded[1] = key[1];
            if (t->diff_macroman) loaded->macroman_used = 1;
            // Keeps AccountFontTables from evicting this entry while its map is the loaded one.
            proc->res.font_tables.diff_font = t;
            break;
        case PDF_DIFF_NOT_USED:
            // The text state's font reads its codes without Differences from
            // now on.
            proc->doc.f.shape.saved.font.differences[0] = 0;
            proc->doc.f.shape.saved.font.differences[1] = 0;
            break;
        default:
            break;
    }
    // Comes after the switch, so this call still uses what was built, while the next one to get
    // here builds it again.
    if (OutOfMemory(t->diff_status)) t->diff_read = PDF_DIFF_UNREAD;
}
