// The table rebuilt from the file itself: every "N G obj" found by a scan
// (the last definition of a number wins), the objects of the object streams
// found, and a trailer taken from the trailers, cross-reference streams or
// catalog that the scan met.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"

namespace {

// Recovers the table in three passes whose order matters, because the later ones look objects up
// through entries stored by the earlier ones. Scan stores the direct objects and collects lists of
// candidates, AddCompressed opens the object streams among them and adds what they hold, and
// FindTrailer tries candidates until one leads to a usable root. The passes share proc->res.xref,
// which RebuildRefTable empties first, along with the cached object streams. RefTableMatchesFile
// stands apart: it compares a loaded table with the file, so that a caller can decide whether a
// rebuild is needed.
constexpr uint32_t kChunk = 1u << 20;
// Ten digits of number, five of generation and two separators take 17 bytes, which leaves 15 for
// extra white space.
constexpr uint32_t kBack = 32;     // bytes before a chunk, for "N G" before "obj"
constexpr uint32_t kAhead = 1024;  // bytes after it, for the markers of an object
// Candidates of each kind kept (the newest win); trailers and catalogs beyond
// this are not looked at.
constexpr uint32_t kMaxCandidates = 4096;

bool IsWhite(uint8_t c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool IsDelimiter(uint8_t c) {
    return IsWhite(c) || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' ||
           c == '[' || c == ']' || c == '{' || c == '}';
}

// Objects met whose dictionary names one of the markers, in file order.
enum Kind { kObjStm, kXRef, kCatalog, kTrailer, kKinds };

// Scan appends in file order and AddCompressed then adds the catalogs kept in object streams, so
// FindTrailer, which reads a list from its end, meets those catalogs first.
struct Candidates {
    uint32_t* items[kKinds];  // object number (offset for trailers)
    uint32_t count[kKinds];
};

// A full list moves its newer 2048 values to the front and the new value becomes number 2049, so
// the order stays oldest to newest and a move is needed once per 2048 additions at most.
void AddCandidate(Candidates* c, Kind kind, uint32_t value) {
    if (!c->items[kind]) return;
    if (c->count[kind] == kMaxCandidates) {
        // Keep the newest: drop the oldest half.
        memmove(c->items[kind], c->items[kind] + kMaxCandidates / 2,
                kMaxCandidates / 2 * sizeof(uint32_t));
        c->count[kind] = kMaxCandidates / 2;
    }
    c->items[kind][c->count[kind]++] = value;
}

// A plain byte search, so a hit is no more than a hint: "/XRef" is also found inside "/XRefStm".
// FindTrailer checks what a candidate resolves to before using it.
bool Contains(const uint8_t* p, uint32_t n, const char* text) {
    const uint32_t k = static_cast<uint32_t>(strlen(text));
    for (uint32_t i = 0; i + k <= n; ++i)
        if (p[i] == text[0] && memcmp(p + i, text, k) == 0) return true;
    return false;
}

// Parses "N G" ending just before position at (the "obj"); false if absent.
bool NumberBefore(const uint8_t* buf, uint32_t at, uint32_t lowest, uint64_t* number,
                  uint64_t* generation) {
    // Works backwards from the keyword. With "12 0 obj" at the start of the buffer, at is 5: the
    // blank at 4 is skipped, the 0 at 3 is the generation, the blank at 2 is skipped, and 12
    // leaves j at -1, so the number starts at index 0.
    int64_t j = static_cast<int64_t>(at) - 1;
    // Signed like j, which may end at low - 1, that is -1 for a number at the very start of the
    // buffer.
    const int64_t low = lowest;
    if (j < low || !IsWhite(buf[j])) return false;
    while (j >= low && IsWhite(buf[j])) --j;
    int64_t end = j;
    while (j >= low && IsDigit(buf[j]) && end - j < 5) --j;
    // At most five digits were taken, so a sixth is still under j and fails the white space test.
    if (j == end || j < low || !IsWhite(buf[j])) return false;
    uint64_t g = 0;
    for (int64_t k = j + 1; k <= end; ++k) g = g * 10 + (buf[k] - '0');
    while (j >= low && IsWhite(buf[j])) --j;
    end = j;
    while (j >= low && IsDigit(buf[j]) && end - j < 10) --j;
    if (j == end) return false;
    // An eleventh digit or a letter in front of the number is refused here, while ">>12 0 obj"
    // passes because > is a delimiter.
    if (j >= low && !IsDelimiter(buf[j])) return false;
    uint64_t n = 0;
    for (int64_t k = j + 1; k <= end; ++k) n = n * 10 + (buf[k] - '0');
    *number = n;
    *generation = g;
    // The offset of the object is that of its number.
    *generation |= static_cast<uint64_t>(j + 1) << 32;
    // The low 32 bits of the result hold the generation, at most 99999 from five digits, so the
    // start index in the high half cannot run into it. Scan takes the two apart again.
    return true;
}

// The bytes of an object's start up to its "stream" or "endobj".
uint32_t HeadLength(const uint8_t* p, uint32_t n) {
    // Stopping at either word keeps markers in stream data or in the next object from being
    // credited to this one. If neither word is in the window, all n bytes count as the head.
    for (uint32_t i = 0; i + 6 <= n; ++i) {
        if (p[i] == 's' && memcmp(p + i, "stream", 6) == 0) return i;
        if (p[i] == 'e' && memcmp(p + i, "endobj", 6) == 0) return i;
    }
    return n;
}

// Stores the entry for number; with keep_direct an entry of an object found
// in the file itself stays.
PdfStatus SetEntry(uint64_t number, XrefEntry entry, bool keep_direct, uint32_t bound,
                   PdfProc* proc) {
    // A number outside the bound is dropped without an error, so one odd object does not end the
    // rebuild.
    if (number >= bound) return PDF_OK;
    List* table = &proc->res.xref;
    if (number >= table->count) {
        // Doubling keeps the number of growths small when objects come in rising order: with 2048
        // entries, number 2048 grows the table to 4096, while number 9000 asks for 9001.
        uint64_t grown = table->count * 2 > number + 1 ? table->count * 2 : number + 1;
        if (grown < 1024) grown = 1024;
        // Since number is below bound, the clipped size still covers it.
        if (grown > bound) grown = bound;
        PdfStatus st = PdfGrowRefTable(static_cast<uint32_t>(grown), proc);
        if (st != PDF_OK) return st;
    }
    // The block is fetched after the growth above, which may have replaced it.
    XrefEntry* slot = static_cast<XrefEntry*>(table->block) + number;
    // Compressed entries are not protected, which lets a later object stream replace an earlier
    // one's entry.
    if (keep_direct && slot->in_use == 1) return PDF_OK;
    *slot = entry;
    return PDF_OK;
}

PdfStatus Scan(VwIo* file, Candidates* found, PdfProc* proc) {
    const uint32_t size = PdfFileSize(file);
    const uint32_t bound = PdfTableBound(file);
    uint8_t* buf = static_cast<uint8_t*>(PdfAlloc(proc, kBack + kChunk + kAhead));
    if (!buf) return PDF_ERR_MEMORY;
    PdfStatus st = PDF_OK;
    // pos is 64 bits wide so that adding a chunk near the 4 GB limit cannot wrap around and
    // restart the scan.
    for (uint64_t pos = 0; pos < size && st == PDF_OK; pos += kChunk) {
        // The first chunk has nothing before it. The second has pos 1048576, is read from 1048544,
        // and its own bytes start at buf[32].
        const uint32_t back = pos < kBack ? static_cast<uint32_t>(pos) : kBack;
        int32_t got = PdfReadAt(file, pos - back, buf, back + kChunk + kAhead);
        // Nothing beyond the overlap could be read. The scan ends with the entries found so far
        // instead of failing.
        if (got <= static_cast<int32_t>(back)) break;
        const uint32_t n = static_cast<uint32_t>(got);
        // Keywords are accepted where they start inside the chunk proper. The bytes around it are
        // context, so a keyword near a border is complete in the buffer but is handled once.
        const uint32_t stop = n < back + kChunk ? n : back + kChunk;
        for (uint32_t i = back; i < stop && st == PDF_OK; ++i) {
            const uint8_t c = buf[i];
            if (c == 't' && i + 7 <= n && memcmp(buf + i, "trailer", 7) == 0 &&
                (i == 0 || IsDelimiter(buf[i - 1]))) {
                // The position kept is the byte after the keyword, where the parser finds the
                // dictionary.
                AddCandidate(found, kTrailer, static_cast<uint32_t>(pos - back + i + 7));
                continue;
            }
            // The end of "endobj" matches these letters too, but NumberBefore turns it down
            // because no white space precedes the "obj".
            if (c != 'o' || i + 3 > n || buf[i + 1] != 'b' || buf[i + 2] != 'j') continue;
            if (i + 3 < n && !IsDelimiter(buf[i + 3])) continue;
            uint64_t number = 0, packed = 0;
            if (!NumberBefore(buf, i, 0, &number, &packed)) continue;
            const uint64_t generation = packed & 0xFFFFFFFFu;
            const uint64_t offset = pos - back + (packed >> 32);
            // Tested here as well as in SetEntry, so that a refused object does not become a
            // candidate either. Number 0 is the head of the free list, and 65535 is the highest
            // generation.
            if (number == 0 || number >= bound || generation > 65535) continue;
            st = SetEntry(
                number,
                XrefEntry{static_cast<uint32_t>(offset), static_cast<uint32_t>(generation), 1},
                false, bound, proc);
            const uint32_t head = HeadLength(buf + i + 3, n - i - 3);
            const uint8_t* p = buf + i + 3;
            const uint32_t num = static_cast<uint32_t>(number);
            // The tests are independent, so an object whose head names several markers goes into
            // several lists.
            if (Contains(p, head, "/ObjStm")) AddCandidate(found, kObjStm, num);
            if (Contains(p, head, "/XRef")) AddCandidate(found, kXRef, num);
            if (Contains(p, head, "/Catalog")) AddCandidate(found, kCatalog, num);
        }
    }
    PdfFree(proc, buf);
    return st;
}

// Entries for the objects of the object streams found, where no direct
// definition exists; a later object stream wins over an earlier one.
PdfStatus AddCompressed(VwIo* file, Candidates* found, PdfProc* proc) {
    const uint32_t bound = PdfTableBound(file);
    for (uint32_t k = 0; k < found->count[kObjStm]; ++k) {
        PdfObjStm* stm = nullptr;
        PdfParseContext ctx{0, false};
        const uint32_t number = found->items[kObjStm][k];
        // The stream is requested by number, which is why Scan must have stored its entry before.
        PdfStatus st = GetObjStm(number, &stm, proc, &ctx);
        // Running out of memory ends the rebuild, whereas a damaged stream costs just its own
        // objects.
        if (st == PDF_ERR_MEMORY || st == PDF_ERR_LIST_MEMORY) return st;
        if (st != PDF_OK) continue;
        const uint32_t count = stm->count;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t obj = stm->pairs[2 * i];
            // An entry that placed the stream inside itself could not be resolved.
            if (obj == 0 || obj == number) continue;
            // A catalog kept in the object stream.
            const uint64_t from = static_cast<uint64_t>(stm->first) + stm->pairs[2 * i + 1];
            // The pairs hold an object number and an offset relative to first. With first 20,
            // offsets 0 and 35 and size 100, the first object covers bytes 20 to 55 and the last
            // runs from 55 to the end.
            uint64_t to = i + 1 < count ? stm->first + static_cast<uint64_t>(stm->pairs[2 * i + 3])
                                        : stm->size;
            if (to > stm->size) to = stm->size;
            if (from < to &&
                Contains(stm->data + from, static_cast<uint32_t>(to - from), "/Catalog"))
                AddCandidate(found, kCatalog, obj);
            // A compressed entry reuses the fields: offset holds the number of the object stream
            // and generation the index within it.
            st = SetEntry(obj, XrefEntry{number, i, PDF_XREF_COMPRESSED}, true, bound, proc);
            if (st != PDF_OK) return st;
        }
    }
    return PDF_OK;
}

// Root is looked up through the table as it stands, so the answer means something after the
// entries are in place.
bool RootResolves(PDFObj* trailer, PdfProc* proc) {
    PDFObj root;
    memset(&root, 0, sizeof root);
    bool ok = GetDictObj(trailer, "Root", &root, proc) == PDF_OK && root.type == PDF_DICTIONARY;
    FreePDFObj(&root, proc);
    return ok;
}

// The object the scan found under number, and a reference to it.
PdfStatus ResolveFound(uint32_t number, PDFObj* ref, PDFObj* obj, PdfProc* proc) {
    // Both objects are cleared before the first return, so the caller can free obj whatever the
    // status.
    memset(ref, 0, sizeof *ref);
    memset(obj, 0, sizeof *obj);
    if (number >= proc->res.xref.count) return PDF_ERR_NOT_FOUND;
    ref->type = PDF_REFERENCE;
    ref->value.ref.number = number;
    ref->value.ref.generation =
        static_cast<const XrefEntry*>(proc->res.xref.block)[number].generation;
    return GetObjByRef(&proc->res.xref, ref, obj, proc);
}

PdfStatus FindTrailer(VwIo* file, PDFObj* known, const Candidates* found, PDFObj* trailer,
                      PdfProc* proc) {
    // The trailer already known is preferred, since it may hold more than the scan can recover,
    // but it counts only if its Root can be reached through the rebuilt table.
    if ((known->type == PDF_DICTIONARY || known->type == PDF_STREAM) && RootResolves(known, proc))
        return PdfCopyAsDict(known, trailer, proc);
    for (uint32_t k = found->count[kTrailer]; k-- > 0;) {
        InputStream in;
        memset(&in, 0, sizeof in);
        in.file = file;
        if (IOSetInputStreamPos(&in, static_cast<int32_t>(found->items[kTrailer][k])) != 0)
            continue;
        PDFObj dict;
        memset(&dict, 0, sizeof dict);
        PdfStatus st = GetPDFObj(&dict, &in, proc);
        if (st == PDF_OK && dict.type == PDF_DICTIONARY && RootResolves(&dict, proc)) {
            // The contents now belong to trailer, so dict is not freed on this path.
            MovePDFObj(trailer, &dict, proc);
            return PDF_OK;
        }
        FreePDFObj(&dict, proc);
        if (st == PDF_ERR_MEMORY) return st;
    }
    for (uint32_t k = found->count[kXRef]; k-- > 0;) {
        PDFObj ref, obj;
        PdfStatus st = ResolveFound(found->items[kXRef][k], &ref, &obj, proc);
        bool usable = st == PDF_OK && obj.type == PDF_STREAM && RootResolves(&obj, proc);
        if (usable) st = PdfCopyAsDict(&obj, trailer, proc);
        FreePDFObj(&obj, proc);
        if (usable) return st;
    }
    for (uint32_t k = found->count[kCatalog]; k-- > 0;) {
        PDFObj ref, obj;
        PdfStatus st = ResolveFound(found->items[kCatalog][k], &ref, &obj, proc);
        bool usable = st == PDF_OK && obj.type == PDF_DICTIONARY &&
                      PdfDictNameIs(&obj, "Type", "Catalog", proc);
        FreePDFObj(&obj, proc);
        if (!usable) continue;
        // With no trailer left to copy, a minimal one is made whose sole entry is a Root reference
        // to the catalog.
        st = InitPDFObj(trailer, PDF_DICTIONARY, proc);
        if (st == PDF_OK)
            st = AddElementToPDFDictEntryList(PDFObjDict(trailer), "Root", &ref, proc);
        if (trailer->type != PDF_NONE) UnlockPDFObj(trailer);
        return st;
    }
    return PDF_ERR_NO_TRAILER;
}

}  // namespace

bool RefTableMatchesFile(VwIo* file, PdfProc* proc) {
    List* table = &proc->res.xref;
    if (!table->block || table->count == 0) return false;
    const XrefEntry* entries = static_cast<const XrefEntry*>(table->block);
    for (uint32_t number = 1; number < table->count; ++number) {
        const XrefEntry e = entries[number];
        // Free and compressed entries have no object header of their own to compare.
        if (e.in_use != 1 || e.offset == 0) continue;
        uint8_t b[48];
        int32_t got = PdfReadAt(file, e.offset, b, sizeof b);
        int32_t i = 0;
        while (i < got && IsWhite(b[i])) ++i;
        uint64_t n = 0, g = 0;
        int32_t d = i;
        for (; i < got && IsDigit(b[i]) && i - d < 10; ++i) n = n * 10 + (b[i] - '0');
        // A failed read also ends here, because no digit was found. One mismatch rejects the whole
        // table, as the other offsets are then doubtful too.
        if (i == d || n != number || i >= got || !IsWhite(b[i])) return false;
        while (i < got && IsWhite(b[i])) ++i;
        d = i;
        for (; i < got && IsDigit(b[i]) && i - d < 6; ++i) g = g * 10 + (b[i] - '0');
        if (i == d || g != e.generation) return false;
        while (i < got && IsWhite(b[i])) ++i;
        if (i + 3 > got || memcmp(b + i, "obj", 3) != 0) return false;
    }
    return true;
}

PdfStatus RebuildRefTable(VwIo* file, PDFObj* known_trailer, PDFObj* trailer, PdfProc* proc) {
    // The output is overwritten without being freed, so it must own nothing on entry and must not
    // be the same object as known_trailer.
    memset(trailer, 0, sizeof *trailer);
    List* table = &proc->res.xref;
    DestroyList(table, proc);
    InitList(table, proc);
    // Scanned offsets are real file positions, so a correction left from the old table would shift
    // them wrongly.
    proc->res.offset_correction = 0;
    // These cached streams were located through the discarded table and may belong to other
    // objects now.
    for (PdfObjStm& slot : proc->res.modern.objstm) {
        PdfFree(proc, slot.data);
        PdfFree(proc, slot.pairs);
        memset(&slot, 0, sizeof slot);
    }

    Candidates found;
    memset(&found, 0, sizeof found);
    PdfStatus st = PDF_OK;
    for (uint32_t*& items : found.items) {
        items = static_cast<uint32_t*>(PdfAlloc(proc, kMaxCandidates * sizeof(uint32_t)));
        if (!items) st = PDF_ERR_MEMORY;
    }
    if (st == PDF_OK) st = Scan(file, &found, proc);
    if (st == PDF_OK && table->count == 0) st = PDF_ERR_NO_TRAILER;
    if (st == PDF_OK) st = AddCompressed(file, &found, proc);
    if (st == PDF_OK) st = FindTrailer(file, known_trailer, &found, trailer, proc);
    // Reached on success and failure alike, since the steps above pass st along instead of
    // returning.
    for (uint32_t* items : found.items) PdfFree(proc, items);
    if (st != PDF_OK) FreePDFObj(trailer, proc);
    return st;
}
