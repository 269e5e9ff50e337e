// Hash indexes: positions of a sequence filed by hash in an open-addressing
// table with linear probing, at most half full. Positions are added in
// ascending order and only the newest is ever taken out, so a walk from a
// hash's home cell meets that hash's positions in ascending order, and
// taking the newest out leaves the table exactly as it was before it came.
#include <string.h>

#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Cells needed for n positions.
uint32_t CellsFor(uint32_t n) {
    uint32_t cells = 16;
    while (cells / 2 < n + 1u && cells < 0x80000000u) cells *= 2;
    return cells;
}

void Put(uint32_t* cells, uint32_t* where, uint32_t mask, uint32_t hash, uint32_t position) {
    uint32_t cell = hash & mask;
    while (cells[2 * cell + 1] != 0) cell = (cell + 1) & mask;
    cells[2 * cell] = hash;
    cells[2 * cell + 1] = position + 1;
    where[position] = cell;
}

// Room for one more position: a larger table, the positions filed again in
// order.
bool Grow(PdfHashIndex* index, PdfProc* proc) {
    const uint32_t n = index->count + 1;
    if (index->mask != 0 && n + 1u <= (index->mask + 1) / 2) return true;
    if (n == 0 || n > 0x3FFFFFFFu) return false;
    const uint32_t cells = CellsFor(n);
    auto* table = static_cast<uint32_t*>(PdfCalloc(proc, size_t{cells} * 2 * sizeof(uint32_t)));
    auto* where = static_cast<uint32_t*>(PdfAlloc(proc, size_t{cells} / 2 * sizeof(uint32_t)));
    if (!table || !where) {
        PdfFree(proc, table);
        PdfFree(proc, where);
        return false;
    }
    for (uint32_t p = 0; p < index->count; ++p)
        Put(table, where, cells - 1, index->cells[2 * index->where[p]], p);
    PdfFree(proc, index->cells);
    PdfFree(proc, index->where);
    index->cells = table;
    index->where = where;
    index->mask = cells - 1;
    return true;
}

}  // namespace

uint32_t PdfHashBytes(const void* bytes, size_t n) {
    // FNV-1a.
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

bool PdfHashIndexPush(PdfHashIndex* index, uint32_t hash, PdfProc* proc) {
    if (!Grow(index, proc)) return false;
    Put(index->cells, index->where, index->mask, hash, index->count);
    ++index->count;
    return true;
}

void PdfHashIndexPop(PdfHashIndex* index) {
    if (index->count == 0) return;
    --index->count;
    const uint32_t cell = index->where[index->count];
    index->cells[2 * cell] = 0;
    index->cells[2 * cell + 1] = 0;
}

uint32_t PdfHashIndexNext(const PdfHashIndex* index, uint32_t hash, uint32_t* cursor) {
    if (index->mask == 0) return PDF_HASH_END;
    // The cursor counts the cells walked so far.
    for (uint32_t cell = (hash + *cursor) & index->mask;; cell = (cell + 1) & index->mask) {
        const uint32_t position = index->cells[2 * cell + 1];
        if (position == 0 || *cursor > index->mask) return PDF_HASH_END;
        ++*cursor;
        if (index->cells[2 * cell] == hash) return position - 1;
    }
}

namespace {

const uint32_t* KeyAt(const List* list, uint32_t position, size_t key_offset) {
    const auto* element = static_cast<const uint8_t*>(list->block) +
                          static_cast<size_t>(position) * list->element_size + key_offset;
    return reinterpret_cast<const uint32_t*>(element);
}

uint32_t KeyHash(const uint32_t key[2]) {
    return PdfHashBytes(key, 2 * sizeof(uint32_t));
}

}  // namespace

uint32_t PdfFindKeyedElement(const PdfHashIndex* index, const List* list, size_t key_offset,
                             const uint32_t key[2]) {
    const uint32_t hash = KeyHash(key);
    uint32_t cursor = 0;
    for (uint32_t p; (p = PdfHashIndexNext(index, hash, &cursor)) != PDF_HASH_END;) {
        const uint32_t* at = KeyAt(list, p, key_offset);
        if (at[0] == key[0] && at[1] == key[1]) return p;
    }
    return PDF_HASH_END;
}

bool PdfIndexKeyedList(PdfHashIndex* index, const List* list, size_t key_offset, PdfProc* proc) {
    while (index->count > list->count) PdfHashIndexPop(index);
    while (index->count < list->count) {
        const uint32_t* key = KeyAt(list, index->count, key_offset);
        // Only the first element with a key is ever found: a later one is
        // filed by its position, so that many of one key (direct font
        // dictionaries all carry 0 0) do not crowd one stretch of the table.
        uint32_t hash = KeyHash(key);
        if (PdfFindKeyedElement(index, list, key_offset, key) != PDF_HASH_END)
            hash = index->count * 2654435761u;
        if (!PdfHashIndexPush(index, hash, proc)) {
            PdfHashIndexFree(index, proc);
            return false;
        }
    }
    return true;
}

void PdfHashIndexFree(PdfHashIndex* index, PdfProc* proc) {
    PdfFree(proc, index->cells);
    PdfFree(proc, index->where);
    memset(index, 0, sizeof *index);
}
